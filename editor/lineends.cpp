// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineends.h"

#include <cstring>

namespace lineends {

Form Counts::form() const
{
    const int kinds = (crlf ? 1 : 0) + (cr ? 1 : 0) + (lf ? 1 : 0);
    if (kinds == 0)
        return Form::None;
    if (kinds > 1)
        return Form::Mixed;
    return crlf ? Form::CrLf : cr ? Form::Cr : Form::LfInside;
}

Counts count(std::string_view bytes)
{
    Counts c;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    // Jump from break to break: most of a file is neither CR nor LF.
    while (p != end) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', std::size_t(end - p)));
        const char* stop = cr ? cr : end;
        for (const char* q = static_cast<const char*>(std::memchr(p, '\n', std::size_t(stop - p))); q;
             q = static_cast<const char*>(std::memchr(q + 1, '\n', std::size_t(stop - q - 1))))
            ++c.lf;
        if (!cr)
            break;
        if (cr + 1 != end && cr[1] == '\n') {
            ++c.crlf;
            p = cr + 2;
        } else {
            ++c.cr;
            p = cr + 1;
        }
    }
    return c;
}

const char* name(Form form)
{
    switch (form) {
    case Form::CrLf:
        return "CR LF";
    case Form::Cr:
        return "CR";
    case Form::LfInside:
        return "LF inside lines";
    case Form::Mixed:
        return "Mixed";
    case Form::None:
        break;
    }
    return "";
}

} // namespace lineends
