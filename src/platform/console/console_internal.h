// The Windows twin's console code pages, open to its tests.
#pragma once

namespace vrn::platform::console_internal {

struct CodePages {
    unsigned input = 0;
    unsigned output = 0;
};

// The attached console's input and output code pages (0 and 0 without a console).
CodePages code_pages();

// Makes the console read and show UTF-8, the program's own text, and remembers the code pages
// it had; restore_code_pages() puts them back (the console is the user's terminal, shared with
// the shell that started the program). Called once the parent's console is joined.
void use_utf8_code_pages();
void restore_code_pages();

}  // namespace vrn::platform::console_internal
