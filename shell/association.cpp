#include "association.h"

namespace shell {

void EnsureBatAssociation(const platform::Services&)
{
    // Not installed yet: the registry module comes with the shell integration.
}

} // namespace shell
