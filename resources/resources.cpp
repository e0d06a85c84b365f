#include "resources.h"

namespace resources {

QIcon quillanIcon() { return QIcon(quillanPicture()); }

QPixmap quillanPicture()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    return p;
}

} // namespace resources
