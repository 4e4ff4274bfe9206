#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Kestrum::Velquin::AppConfig {

// Text forms of lists of texts as the settings keep them.

// The comma text of a list of items, as the settings store lists of grid columns and
// operator entries.
//
// Splitting: commas and blanks (any character up to and including the space) separate
// items; blanks around an item are skipped; an item that begins with a double quote
// runs to the closing quote, a doubled quote inside standing for one quote. Two
// commas in a row give an empty item, and so does a comma at the very end. A NUL
// character ends the text.
std::vector<std::string> SplitCommaText(std::string_view text);

// The same splitting with another separator in place of the comma (the login link's
// "/" and "&" pieces follow the same rule).
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter);

// Joining: items joined with ","; an item that holds a blank (or any character up to
// the space), a comma or a double quote is written in double quotes with inner quotes
// doubled. A list of one empty item is written as two double quotes.
std::string JoinCommaText(const std::vector<std::string>& items);

// The lines of a multi-line text: CR LF, LF and CR each end a line; the text after the
// last line end is a line only when it is not empty ("a\r\n" is one line, "" none).
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace Kestrum::Velquin::AppConfig
