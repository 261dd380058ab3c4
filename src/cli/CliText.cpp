/*
 * Holds the French and English text of every CliMsg in one table indexed by the enum's value, and
 * builds messages from it. CliTemplate picks an entry by that index and returns one of its two
 * texts. CliText then fills the entry's %1..%9 placeholders from the given arguments. The
 * compile-time check keeps the table and the enum in step.
 */
#include "cli/CliText.h"

#include <array>
#include <cstddef>

namespace {

// One catalogue row; `message` is kept only so the compile-time check can compare it with the
// row's position.
struct CliTextEntry {
    CliMsg message;
    std::string_view french;
    std::string_view english;
};

// In the order of CliMsg: the static_assert below and CliTemplate rely on it.
constexpr std::array<CliTextEntry, static_cast<std::size_t>(CliMsg::Count)> Texts = {{
    {CliMsg::SeeHelp, "%1 (voir --help)", "%1 (see --help)"},
    {CliMsg::OptionRequired, "%1 est obligatoire", "%1 is required"},
    {CliMsg::CommandRequired, "une commande est obligatoire : run, sweep, errors ou info",
     "a command is required: run, sweep, errors or info"},
    {CliMsg::ValueNotInRange, "%1 : « %2 » n'est pas un entier de %3 à %4",
     "%1: \"%2\" is not a whole number from %3 to %4"},
    {CliMsg::ValueRefused, "%1 : valeur « %2 » refusée", "%1: value \"%2\" refused"},
    {CliMsg::ValueMissing, "%1 : valeur manquante", "%1: value missing"},
    {CliMsg::ArgumentUnexpected, "argument inattendu : %1", "unexpected argument: %1"},
    {CliMsg::OptionInvalid, "option incorrecte : %1", "invalid option: %1"},
    {CliMsg::TwoOnStandardOutput, "%1 et %2 ne peuvent pas écrire tous deux sur la sortie standard",
     "%1 and %2 cannot both write to standard output"},
    {CliMsg::IsCircuitFile, "%1 : c'est le fichier du circuit", "%1: it is the circuit's file"},
    {CliMsg::ConnectionErrorsListed, "%1 : %2 erreur(s) de connexion (gauche haut droite bas) :",
     "%1: %2 connection error(s) (left top right bottom):"},
    {CliMsg::ConnectionErrorsSeeCommand, "%1 : %2 erreur(s) de connexion (voir « %3 errors »)",
     "%1: %2 connection error(s) (see \"%3 errors\")"},
    {CliMsg::ObstaclesAfterEnd,
     "attention : des gêneurs sont demandés après la fin du calcul (temps %1)",
     "warning: obstacle cars are asked for after the end of the run (time %1)"},
    {CliMsg::LogNotOpened, "impossible d'ouvrir le journal « %1 » : %2",
     "cannot open the activity log \"%1\": %2"},
    {CliMsg::SeedTold, "graine %1 (--seed %1 refait ce calcul)",
     "seed %1 (--seed %1 repeats this run)"},
    {CliMsg::LogNotOnStdout, "impossible d'écrire le journal sur la sortie standard",
     "cannot write the activity log to standard output"},
    {CliMsg::StandardOutput, "sortie standard", "standard output"},
    {CliMsg::SummaryNotWritten, "résumé non écrit (%1) : %2", "summary not written (%1): %2"},
    {CliMsg::OneValueWithRun, "%1 : une seule valeur avec run (plusieurs : sweep)",
     "%1: one value only with run (several: sweep)"},
    {CliMsg::TooManyRuns, "plus de %1 calculs demandés", "more than %1 runs asked for"},
    {CliMsg::TooManyRunsHint, "%1 (trop de calculs)", "%1 (too many runs)"},
    {CliMsg::OutFolderUnusable,
     "--out : le dossier de « %1 » n'existe pas ou n'est pas accessible en écriture",
     "--out: the folder of \"%1\" does not exist or cannot be written to"},
    {CliMsg::RunFailed, "calcul en échec (graine %1) : %2", "run failed (seed %1): %2"},
    {CliMsg::TableNotWritten, "tableau non écrit (%1) : %2", "table not written (%1): %2"},
    {CliMsg::StdoutNotWritable, "écriture impossible sur la sortie standard",
     "cannot write to standard output"},
    {CliMsg::UnknownNodeType, "type d'élément inconnu « %1 » (types : %2)",
     "unknown element type \"%1\" (types: %2)"},
    {CliMsg::UnknownProperty, "propriété inconnue « %1 » (propriétés : %2)",
     "unknown property \"%1\" (properties: %2)"},
    {CliMsg::NotPropertyForm, "« %1 » n'est pas de la forme PROPRIÉTÉ=V1,V2,...",
     "\"%1\" is not of the form PROPERTY=V1,V2,..."},
    {CliMsg::NotIntegerInRange, "%1 : « %2 » n'est pas un entier de %3 à %4",
     "%1: \"%2\" is not a whole number from %3 to %4"},
    {CliMsg::PropertyGivenTwice, "la propriété %1 est déjà donnée (%2)",
     "the property %1 is already given (%2)"},
    {CliMsg::NotObstacleForm,
     "« %1 » n'est pas de la forme TEMPS:NOMBRE (temps >= 0, nombre de 1 à %2)",
     "\"%1\" is not of the form TIME:COUNT (time >= 0, count from 1 to %2)"},
    {CliMsg::TooManyObstacles, "trop de gêneurs demandés au temps %1",
     "too many obstacle cars asked for at time %1"},
    {CliMsg::NotSeedOrRange,
     "« %1 » n'est ni une graine ni un intervalle A-B (A <= B, de 0 à 4294967295)",
     "\"%1\" is neither a seed nor a range A-B (A <= B, from 0 to 4294967295)"},
    {CliMsg::TooManySeeds, "plus de %1 graines", "more than %1 seeds"},
    {CliMsg::UnknownCommand, "commande inconnue « %1 »", "unknown command \"%1\""},
    {CliMsg::SaveStateSameAsOutput, "--save-state : le même fichier que %1",
     "--save-state: the same file as %1"},
    {CliMsg::SeedWithLoadState,
     "--seed et --load-state s'excluent : la graine est celle de l'état chargé",
     "--seed and --load-state exclude each other: the seed is the loaded state's"},
    {CliMsg::StateOfOtherCircuit,
     "l'état a été pris sur un autre circuit (ou avec d'autres propriétés)",
     "the state was taken on another circuit (or with other properties)"},
    {CliMsg::StateRefused, "état « %1 » refusé : %2", "state \"%1\" refused: %2"},
    {CliMsg::ObstaclesBeforeState,
     "attention : des gêneurs sont demandés avant le temps de l'état chargé (%1) et ne viendront "
     "pas",
     "warning: obstacle cars are asked for before the time of the loaded state (%1) and will not "
     "come"},
    {CliMsg::StateNotWritten, "état non écrit (%1) : %2", "state not written (%1): %2"},
    {CliMsg::SeriesNotWritten, "série non écrite (%1) : %2", "series not written (%1): %2"},
    {CliMsg::HeatmapNotWritten, "carte de chaleur non écrite (%1) : %2",
     "heatmap not written (%1): %2"},
    {CliMsg::OptionSays, "%1 : %2", "%1: %2"},
}};

// Checks that each row's message equals its index. A list shorter than Count leaves trailing rows
// value-initialised with message SeeHelp (0), so a missing row also fails here unless it is the
// very first.
constexpr bool InEnumOrder() {
    for (std::size_t i = 0; i < Texts.size(); ++i)
        if (static_cast<std::size_t>(Texts[i].message) != i)
            return false;
    return true;
}
static_assert(InEnumOrder(), "the texts must follow the order of CliMsg");

} // namespace

// Because the table is in enum order, the enum value is the index. `at` throws std::out_of_range
// for CliMsg::Count or any value outside the table. Any language other than English gets the
// French text.
std::string_view CliTemplate(Language language, CliMsg message) {
    const CliTextEntry& e = Texts.at(static_cast<std::size_t>(message));
    return language == Language::English ? e.english : e.french;
}

std::string CliText(Language language, CliMsg message,
                    std::initializer_list<std::string_view> args) {
    const std::string_view text = CliTemplate(language, message);
    std::string result;
    // Leaves room for the template plus some argument text; the string still grows past this if
    // the arguments are longer.
    result.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // '\0' stands in past the end, so a '%' that is the template's last character fails the
        // digit test and is copied as it stands.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // For a non-digit `next` this wraps to a huge value, but it is only used once the range
        // test on `next` has passed.
        const auto index = static_cast<std::size_t>(next - '1');
        // Only one digit is read, so "%10" is %1 followed by '0'. A placeholder with no matching
        // argument, such as %3 with two arguments, is copied unchanged. A placeholder may repeat:
        // SeedTold with {"42"} gives "seed 42 (--seed 42 repeats this run)".
        if (text[i] == '%' && next >= '1' && next <= '9' && index < args.size()) {
            result += *(args.begin() + index);
            // Skips the digit that was just consumed, so it is not copied after the argument.
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}
