// The decimal separator of the user's locale, for the one-decimal texts of
// the dashboard and the numbers of the panels.
#pragma once

namespace kravelo {

// ',' or '.', from the locale that LC_ALL, LC_NUMERIC or LANG names (the first
// that is set), as Qt's system locale gives it for numbers; '.' for the C
// locale, an unknown one, or a separator that is not a single ASCII character.
// Read without Qt, so that the window and the headless mode agree whether Qt
// is loaded or not.
char LocaleDecimalSeparator();

// The same for a locale name such as "sv_SE.UTF-8", "de_CH" or "fr".
char DecimalSeparatorOf(const char* localeName);

}  // namespace kravelo
