/*
 * Maps Windows language ids to locale tags and back through one table. displayName and
 * abbreviation have localeOf split the id, look up its row and build a QLocale from the tag; the
 * "C" locale it may hand back stands for an id that could not be resolved. systemDefaultId goes
 * the other way, from the system locale's name to a row and then to an id. The table is constant,
 * so the functions share no changing state.
 */
#include "controls/LanguageTags.h"

#include <QLocale>
#include <iterator>

namespace {

// Order matters: where two rows share both ids, the earlier one is the one found.
const TXMLLang tagTable[] = {
    {54, 0, "af"},
    {1, 0, "ar"},
    {1, 1, "ar-sa"},
    {1, 2, "ar-iq"},
    {1, 3, "ar-eg"},
    {1, 4, "ar-ly"},
    {1, 5, "ar-dz"},
    {1, 6, "ar-ma"},
    {1, 7, "ar-tn"},
    {1, 8, "ar-om"},
    {1, 9, "ar-ye"},
    {1, 10, "ar-sy"},
    {1, 11, "ar-jo"},
    {1, 12, "ar-lb"},
    {1, 13, "ar-kw"},
    {1, 14, "ar-ae"},
    {1, 15, "ar-bh"},
    {1, 16, "ar-qa"},
    {77, 0, "as"},
    {44, 1, "az-latin"},
    {44, 2, "az-cyrillic"},
    {35, 0, "be"},
    {2, 0, "bg"},
    {69, 0, "bn"},
    {3, 0, "ca"},
    {5, 0, "cs"},
    {6, 0, "da"},
    {7, 0, "de"},
    {7, 1, "de"},
    {7, 2, "de-ch"},
    {7, 5, "de-li"},
    {7, 4, "de-lu"},
    {101, 0, "div"},
    {8, 0, "el"},
    {9, 0, "en"},
    {9, 3, "en-au"},
    {9, 1, "en-us"},
    {9, 10, "en-bz"},
    {9, 4, "en-ca"},
    {9, 2, "en-gb"},
    {9, 6, "en-ie"},
    {9, 8, "en-jm"},
    {9, 5, "en-nz"},
    {9, 13, "en-ph"},
    {9, 11, "en-tt"},
    {9, 7, "en-za"},
    {9, 12, "en-zw"},
    {37, 0, "et"},
    {45, 0, "eu"},
    {10, 0, "es"},
    {10, 3, "es"},
    {10, 11, "es-ar"},
    {10, 16, "es-bo"},
    {10, 13, "es-cl"},
    {10, 9, "es-co"},
    {10, 5, "es-cr"},
    {10, 7, "es-do"},
    {10, 12, "es-ec"},
    {10, 4, "es-gt"},
    {10, 18, "es-hn"},
    {10, 2, "es-mx"},
    {10, 19, "es-ni"},
    {10, 6, "es-pa"},
    {10, 10, "es-pe"},
    {10, 20, "es-pr"},
    {10, 15, "es-py"},
    {10, 14, "es-uy"},
    {10, 17, "es-sv"},
    {10, 8, "es-ve"},
    {12, 0, "fr"},
    {12, 1, "fr"},
    {12, 2, "fr-be"},
    {12, 3, "fr-ca"},
    {12, 4, "fr-ch"},
    {12, 5, "fr-lu"},
    {12, 6, "fr-mc"},
    {11, 0, "fi"},
    {56, 0, "fo"},
    {71, 0, "gu"},
    {13, 0, "he"},
    {57, 0, "hi"},
    {26, 0, "hr"},
    {14, 0, "hu"},
    {43, 0, "hy"},
    {33, 0, "id"},
    {15, 0, "is"},
    {16, 0, "it"},
    {16, 1, "it"},
    {16, 2, "it-ch"},
    {17, 0, "ja"},
    {55, 0, "ka"},
    {63, 0, "kk"},
    {75, 0, "kn"},
    {18, 0, "ko"},
    {18, 1, "ko-kr"},
    {96, 0, "ks"},
    {96, 2, "ks-in"},
    {64, 0, "ky"},
    {39, 0, "lt"},
    {39, 1, "lt"},
    {38, 0, "lv"},
    {47, 0, "mk"},
    {80, 0, "mn"},
    {78, 0, "mr"},
    {62, 0, "ms"},
    {62, 1, "ms-my"},
    {62, 1, "ms-bn"},
    {97, 0, "ne"},
    {97, 2, "ne-in"},
    {19, 0, "nl"},
    {19, 1, "nl"},
    {19, 2, "nl-be"},
    {20, 0, "no"},
    {72, 0, "or"},
    {21, 0, "pl"},
    {22, 0, "pt"},
    {22, 2, "pt"},
    {22, 1, "pt-br"},
    {24, 0, "ro"},
    {25, 0, "ru"},
    {79, 0, "sa"},
    {89, 0, "sd"},
    {27, 0, "sk"},
    {36, 0, "sl"},
    {28, 0, "sq"},
    {26, 0, "sr"},
    {29, 0, "sv"},
    {29, 1, "sv"},
    {29, 2, "sv-fi"},
    {65, 0, "sw"},
    {29, 0, "sy"},
    {29, 2, "sy-fi"},
    {73, 0, "ta"},
    {74, 0, "te"},
    {30, 0, "th"},
    {31, 0, "tr"},
    {68, 0, "tt"},
    {34, 0, "uk"},
    {32, 0, "ur"},
    {32, 1, "ur-pk"},
    {32, 2, "ur-in"},
    {67, 0, "uz"},
    {42, 0, "vi"},
    {4, 1, "zh-tw"},
    {4, 2, "zh-cn"},
    {4, 3, "zh-hk"},
    {4, 4, "zh-sg"},
    {4, 5, "zh-mo"},
};
// Adding or removing a row stops the build until this count is changed too, so a line lost by
// accident is noticed.
static_assert(std::size(tagTable) == 148);

// The locale of an id through the tag table; a sub-language the table lacks falls back to the
// language's neutral row, as the system knows more countries than the table lists.
QLocale localeOf(int id)
{
    // The low 10 bits hold the primary language and the 6 bits above them the sub-language: 1031
    // is 7 + 1 * 1024 and finds {7, 1}. 16393 is 9 + 16 * 1024; no row pairs 9 with 16, so the
    // second lookup settles for {9, 0}, "en".
    const TXMLLang *row = LanguageTags::find(PRIMARYLANGID(id), SUBLANGID(id));
    if (!row)
        row = LanguageTags::find(PRIMARYLANGID(id), 0);
    // Some languages have no neutral row: id 4 finds neither {4, 0} nor a fallback and ends here.
    if (!row)
        return QLocale::c();
    return QLocale(QString::fromLatin1(row->tag).replace(QLatin1Char('-'), QLatin1Char('_')));
}

} // namespace

namespace LanguageTags {

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const TXMLLang *find(int major, int minor)
{
    for (const TXMLLang &row : tagTable)
        if (row.Major == major && row.Minor == minor)
            return &row;
    return nullptr;
}

QString displayName(int id)
{
    const QLocale locale = localeOf(id);
    if (locale.language() == QLocale::C)
        return {};
    // A tag without a country still yields one, since QLocale fills in the usual country of the
    // language: "de" becomes Germany.
    return QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()),
        QLocale::territoryToString(locale.territory()));
}

QString abbreviation(int id)
{
    const QLocale locale = localeOf(id);
    if (locale.language() == QLocale::C)
        return {};
    return QLocale::languageToCode(locale.language(), QLocale::ISO639Part2);
}

int systemDefaultId()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return englishId;
    // The system name has the form "en_GB"; lower case and a hyphen bring it to the spelling of
    // the table's tags.
    const QString full = system.name().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString language = QLocale::languageToCode(system.language());
    const TXMLLang *match = nullptr;
    for (const TXMLLang &row : tagTable) {
        if (QLatin1String(row.tag) == full) {
            match = &row;
            break;
        }
        // The first row with the bare language is only a reserve while the search for the full tag
        // goes on. For "en-gb" the "en" row is noted first, then {9, 2} replaces it and gives 9 +
        // 2 * 1024 = 2057. "de-de" has no row, so {7, 0} remains, is raised to sub-language 1 and
        // gives 1031.
        if (!match && QLatin1String(row.tag) == language)
            match = &row;
    }
    if (!match)
        return englishId;
    // A language's neutral row stands for its main country, sub-language 1.
    return match->Major | (qMax(match->Minor, 1) << 10);
}

} // namespace LanguageTags
