// SPDX-License-Identifier: GPL-3.0-or-later
#include "lineends.h"

#include <algorithm>
#include <cstring>

namespace editor {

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
    // Every CR, every LF and every CR LF pair counted in blocks with no branch, which the
    // compiler turns into wide compares: a line is some fifty bytes, a search per line costs more.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t crs = 0, lfs = 0, pairs = 0;
    constexpr std::size_t Block = 1 << 16;
    for (std::size_t from = 0; from < n; from += Block) {
        const std::size_t to = std::min(n, from + Block);
        unsigned cr = 0, lf = 0, pair = 0;
        for (std::size_t i = from; i < to; ++i) {
            cr += p[i] == '\r';
            lf += p[i] == '\n';
        }
        for (std::size_t i = from + 1; i < to; ++i)
            pair += (p[i - 1] == '\r') & (p[i] == '\n');
        // A pair across the blocks' boundary.
        if (from > 0 && p[from - 1] == '\r' && p[from] == '\n')
            ++pair;
        crs += cr;
        lfs += lf;
        pairs += pair;
    }
    Counts c;
    c.crlf = pairs;
    c.cr = crs - pairs;
    c.lf = lfs - pairs;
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

} // namespace editor
