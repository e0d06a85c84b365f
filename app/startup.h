#pragma once
// What start-up sets before the main window is built, shared by main() and the start-up
// benchmark so that both measure the same start.

namespace startup {

// The application's names and version.
void prepareApplication();

} // namespace startup
