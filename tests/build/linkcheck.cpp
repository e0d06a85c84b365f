// SPDX-License-Identifier: GPL-3.0-or-later
// Linked with the whole of one library built without the toolkit and what it declares alone:
// that it links at all is the check.
int main() { return 0; }
