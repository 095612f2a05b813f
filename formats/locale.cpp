#include "formats/locale.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace kravelo {

namespace {

// Which locales write a decimal comma, from the locale data of Qt 6.4 (every
// language and territory it knows, with the separator QLocale gives): the
// languages whose own default territory writes a comma, and the territories
// that differ from their language's default.
constexpr std::string_view kCommaLanguages =
    " af agq ast az bas be bg br bs ca cs da de dsb dua dyo el eo es et eu ewo ff fi fo fr fur"
    " fy gl hr hsb hu hy ia id is it jgo jv ka kab kea kgp kk kkj kl km ksf ksh ku ky lb ln lo"
    " lt lu lv mgh mk mua nb nds nl nmg nn nnh os pl pt rn ro ru rw sah sc se seh sg shi sk sl"
    " smn sq sr su sv tg tk tr tt tzm uk uz vi wae wo yav yrl zgh ";
constexpr std::string_view kCommaTerritories =
    " ar_DZ ar_LY ar_MA ar_TN en_AT en_BE en_DE en_DK en_FI en_NL en_SE en_SI en_ZA ms_BN"
    " ms_ID qu_BO sw_CD ";
constexpr std::string_view kPointTerritories =
    " az_IR de_CH de_LI es_419 es_BR es_BZ es_CU es_DO es_GT es_HN es_MX es_NI es_PA es_PE"
    " es_PR es_SV es_US ff_SN it_CH uz_AF ";

bool Listed(std::string_view list, std::string_view word) {
    return !word.empty() && list.find(" " + std::string(word) + " ") != std::string_view::npos;
}

}  // namespace

char DecimalSeparatorOf(const char* localeName) {
    std::string_view name = localeName ? localeName : "";
    // "ll_CC.codeset@modifier": the language and territory count.
    name = name.substr(0, name.find_first_of(".@"));
    const std::string_view language = name.substr(0, name.find('_'));
    if (Listed(kCommaTerritories, name)) return ',';
    if (Listed(kPointTerritories, name)) return '.';
    return Listed(kCommaLanguages, language) ? ',' : '.';
}

char LocaleDecimalSeparator() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return DecimalSeparatorOf(value);
    }
    return '.';
}

}  // namespace kravelo
