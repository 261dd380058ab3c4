/*
 * Tests that the trafilane-sim command line speaks French or English and still writes the same
 * data. The message tables must give each message in both languages with the same placeholders.
 * The parser's refusals must come in the chosen language, picked by --lang anywhere on the line or
 * by TRAFILANE_LANG. Standard output and the files that scripts read must be byte for byte the
 * same in both languages. Each case runs the program in this process through RunCli, and the tests
 * expect French when neither the option nor the variable asks for English.
 */
#include "cli/CliFixtures.h"
#include "cli/CliText.h"
#include "sim/RunFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>

namespace {

// A readable circuit from the test data, given wherever a command needs a file so that the case
// gets as far as the option it means to refuse.
const std::string Circuit = std::string(TRAFILANE_TEST_DATA) + "/short-log/circuit.tfl";

// Sets an environment variable for one scope.
class EnvVar {
public:
    // Remembers the earlier value, if there was one, before overwriting it, so that the destructor
    // can put back exactly what was there.
    EnvVar(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value, 1);
    }
    // Puts the old value back, or removes the variable when it had none, so the checks after the
    // scope see the environment as it was.
    ~EnvVar() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // Copying is deleted so that the restore runs once, from the one object that saved the old
    // value.
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* m_name;
    // Stays empty when the variable was unset, which tells "unset" apart from "set to an empty
    // string".
    std::optional<std::string> m_old;
};

// Puts the option before the rest of the arguments: {"info", Circuit} with "en" gives {"--lang",
// "en", "info", Circuit}, and RunCli then adds the program name in front.
std::vector<std::string> With(std::vector<std::string> args, const std::string& lang) {
    args.insert(args.begin(), {"--lang", lang});
    return args;
}

// Each "%" followed by a digit 1 to 9 is taken as a two-character token, and a trailing "%" is
// never read past the end. Sorting makes two templates equal when they use the same placeholders
// in any order, but "%1 ... %2 ... %1" gives {"%1","%1","%2"}, so a repeated placeholder must be
// repeated as often in the other language.
std::vector<std::string> Placeholders(std::string_view text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9')
            found.emplace_back(text.substr(i, 2));
    std::sort(found.begin(), found.end());
    return found;
}

TEST(CliText, EveryMessageHasBothLanguagesWithTheSamePlaceholders) {
    // The cast reaches every message only while the ids run without gaps from 0 up to Count.
    for (int i = 0; i < static_cast<int>(CliMsg::Count); ++i) {
        const auto m = static_cast<CliMsg>(i);
        // Labels each failure with the French template of the message being checked.
        SCOPED_TRACE(CliTemplate(Language::French, m));
        EXPECT_FALSE(CliTemplate(Language::English, m).empty());
        EXPECT_EQ(Placeholders(CliTemplate(Language::French, m)),
                  Placeholders(CliTemplate(Language::English, m)));
    }
    // A value given twice and a value holding "%1" itself.
    EXPECT_EQ(CliText(Language::English, CliMsg::SeedTold, {"7"}),
              "seed 7 (--seed 7 repeats this run)");
    // An inserted value is not searched again for placeholders, so "%1" comes out as written. The
    // line before shows one value filling both places of its template.
    EXPECT_EQ(CliText(Language::English, CliMsg::TooManySeeds, {"%1"}), "more than %1 seeds");
}

// The parser's refusals, in each language, name the option they refuse.
TEST(TrafilaneSimLanguage, OptionErrorsNameTheOptionInEitherLanguage) {
    // Each fragment stops short of figures such as a range's upper end, so those figures are not
    // checked here.
    struct Case {
        std::vector<std::string> args;
        const char* french;
        const char* english;
    };
    const std::vector<Case> cases = {
        {{"run", Circuit}, "--steps est obligatoire", "--steps is required"},
        {{"info"}, "fichier est obligatoire", "file is required"},
        {{}, "une commande est obligatoire", "a command is required"},
        {{"run", Circuit, "--steps", "abc"},
         "--steps : « abc » n'est pas un entier de 0 à",
         "--steps: \"abc\" is not a whole number from 0 to"},
        {{"run", Circuit, "--steps", "5", "--period", "0"},
         "--period : « 0 » n'est pas un entier de 1 à",
         "--period: \"0\" is not a whole number from 1 to"},
        {{"run", Circuit, "--steps", "5", "--seed", "x"},
         "--seed : la graine « x » n'est pas un entier",
         "--seed: the seed \"x\" is not a whole number"},
        {{"run", Circuit, "--steps", "5", "--seed", "4294967296"},
         "--seed : la graine « 4294967296 » dépasse 4294967295",
         "--seed: the seed \"4294967296\" exceeds 4294967295"},
        {{"simulate", Circuit}, "commande inconnue « simulate »", "unknown command \"simulate\""},
        {{"run", Circuit, "--steps"}, "--steps : valeur manquante", "--steps: value missing"},
        {{"run", Circuit, "--steps", "5", "--bogus"},
         "argument inattendu : --bogus",
         "unexpected argument: --bogus"},
        {{"run", Circuit, "--steps", "5", "--set", "speed=3"},
         "propriété inconnue « speed »",
         "unknown property \"speed\""},
        {{"run", Circuit, "--steps", "5", "--obstacles-at", "x"},
         "n'est pas de la forme TEMPS:NOMBRE",
         "is not of the form TIME:COUNT"},
        {{"sweep", Circuit, "--steps", "5", "--seeds", "9-1"},
         "n'est ni une graine ni un intervalle",
         "is neither a seed nor a range"},
        {{"run", "/nonexistent/c.tfl", "--steps", "5"},
         "fichier ou dossier introuvable",
         "no such file or folder"},
        {{"run", Circuit, "--steps", "5", "--seed", "1", "--log", "/nonexistent/log.csv"},
         "impossible d'ouvrir le journal « /nonexistent/log.csv » : fichier ou dossier introuvable",
         "cannot open the activity log \"/nonexistent/log.csv\": no such file or folder"},
        {{"run", Circuit, "--steps", "5", "--seed", "1", "--load-state", Circuit},
         "--seed et --load-state s'excluent",
         "--seed and --load-state exclude each other"},
        {{"run", Circuit, "--steps", "5", "--load-state", Circuit},
         "refusé : ce n'est pas un fichier d'état de Trafilane",
         "refused: not a Trafilane state file"},
        {{"run", Circuit, "--steps", "5", "--load-state", "/nonexistent/s.tfs"},
         "état « /nonexistent/s.tfs » refusé : fichier ou dossier introuvable",
         "state \"/nonexistent/s.tfs\" refused: no such file or folder"},
        {{"run", Circuit, "--steps", "5", "--save-state", Circuit},
         "--save-state : c'est le fichier du circuit",
         "--save-state: it is the circuit's file"},
        {{"run", Circuit, "--steps", "5", "--series", "-", "--heatmap", "-"},
         "--series et --heatmap ne peuvent pas écrire tous deux sur la sortie standard",
         "--series and --heatmap cannot both write to standard output"},
        {{"run", Circuit, "--steps", "5", "--heatmap", "/nonexistent/h.csv", "--save-state",
          "/nonexistent/h.csv"},
         "--save-state : le même fichier que --heatmap",
         "--save-state: the same file as --heatmap"},
    };
    // Each case runs twice: once as given, which is French, and once with --lang en in front.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        const Result fr = RunCli(c.args);
        const Result en = RunCli(With(c.args, "en"));
        EXPECT_EQ(fr.status, 2);
        EXPECT_EQ(en.status, 2);
        EXPECT_NE(fr.err.find(c.french), std::string::npos) << fr.err;
        EXPECT_NE(en.err.find(c.english), std::string::npos) << en.err;
        // No English from the parser or the system in the French text, and no French in the
        // English.
        EXPECT_EQ(fr.err.find(" is "), std::string::npos) << fr.err;
        // "No such" would be the system's own untranslated text for a missing file. "« " with its
        // space marks French text that has leaked into the English.
        EXPECT_EQ(fr.err.find("No such"), std::string::npos) << fr.err;
        EXPECT_EQ(en.err.find("« "), std::string::npos) << en.err;
    }
}

// A full locale name such as "en_GB.UTF-8" in the variable is enough to choose English.
TEST(TrafilaneSimLanguage, ChosenByOptionAnywhereOrByTheEnvironment) {
    // A run with no --steps, used as a probe: it always fails with the "required" message, in
    // whichever language was chosen.
    const std::vector<std::string> missing = {"run", Circuit};
    {
        EnvVar env("TRAFILANE_LANG", "en_GB.UTF-8");
        EXPECT_NE(RunCli(missing).err.find("is required"), std::string::npos);
        // The option wins over the environment, also after the command.
        std::vector<std::string> args = missing;
        // The option comes after the command and its file, and it still overrides the variable.
        args.insert(args.end(), {"--lang", "fr"});
        EXPECT_NE(RunCli(args).err.find("est obligatoire"), std::string::npos);
    }
    // The variable is gone again here, so the same probe answers in French.
    EXPECT_NE(RunCli(missing).err.find("est obligatoire"), std::string::npos);

    // An unsupported language is itself a refusal with status 2 that names the option.
    const Result refused = RunCli(With(missing, "de"));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--lang"), std::string::npos) << refused.err;

    // Help for one command goes to standard output with status 0, in English only, with no French
    // words mixed in.
    const Result help = RunCli({"--lang", "en", "run", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Number of simulation steps"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("Nombre"), std::string::npos) << help.out;
}

// Scripts and golden files read the outputs: they are the same bytes in both languages.
TEST(TrafilaneSimLanguage, OutputsDoNotChangeWithTheLanguage) {
    ScratchFolder folder;
    const std::vector<std::vector<std::string>> commands = {
        {"info", Circuit},
        {"errors", Circuit},
        {"sweep", Circuit, "--steps", "10", "--seeds", "1-2", "--set", "birth=5,50",
         "--print-commands"},
    };
    // Only the French run's status is checked. The English standard output must then equal the
    // French one exactly.
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const Result fr = RunCli(args);
        const Result en = RunCli(With(args, "en"));
        EXPECT_EQ(fr.status, 0);
        EXPECT_EQ(fr.out, en.out);
    }
    // The activity log, the measures, the state, and the sweep table but for its measured wall
    // time.
    const auto run = [&](const std::string& lang) {
        // Each language writes its own files, so the second run cannot read or overwrite what the
        // first one wrote.
        const std::string log = folder.File("log-" + lang + ".csv");
        const std::string state = folder.File("state-" + lang + ".tfs");
        const std::string series = folder.File("series-" + lang + ".csv");
        const std::string heatmap = folder.File("heatmap-" + lang + ".csv");
        // The fixed seed and obstacle times make the two runs draw the same simulation; only
        // --lang differs between them.
        const Result r = RunCli({"--lang", lang, "run", Circuit, "--steps", "60", "--period", "5",
                                 "--seed", "2024", "--obstacles-at", "10:2", "--log", log,
                                 "--save-state", state, "--series", series, "--heatmap", heatmap});
        EXPECT_EQ(r.status, 0) << r.err;
        // Everything is joined into one string, so a single comparison covers standard output and
        // all four files.
        return r.out + ReadText(log) + ReadText(state) + ReadText(series) + ReadText(heatmap);
    };
    const std::string frRun = run("fr");
    // The next line requires the English run to give these same bytes, so the statistics line
    // keeps "Temps" under --lang en too. Finding it also shows that the comparison is not between
    // two empty results.
    EXPECT_NE(frRun.find("Temps 60"), std::string::npos) << frRun;
    EXPECT_EQ(frRun, run("en"));
    const auto table = [&](const std::string& lang) {
        const std::string out = folder.File("table-" + lang + ".csv");
        const Result r = RunCli({"--lang", lang, "sweep", Circuit, "--steps", "20", "--seeds",
                                 "1-3", "--jobs", "1", "--out", out});
        EXPECT_EQ(r.status, 0) << r.err;
        // A field of digits, dots, 'e' and minus signs that ends a line is blanked: ",1.5e-05,\n"
        // becomes ",,\n". Every other field must still match.
        return std::regex_replace(ReadText(out), std::regex(",[0-9.e-]+,\n"), ",,\n");
    };
    EXPECT_EQ(table("fr"), table("en"));
}

} // namespace
