/*
 * Implements trafilane-sim's entry point. It settles the message language before anything else,
 * then builds a CLI11 parser whose help, labels and footers are in that language, with the run,
 * sweep, errors and info commands. A parser failure is turned into a translated message by
 * ParseErrorText and ends with exit code 2. After a successful parse exactly one command is set:
 * errors, info and sweep go straight to their functions. run first converts its text options
 * (--set, --seed, --obstacles-at) and only then calls CommandRun.
 */
#include "cli/CliApp.h"

#include "cli/CircuitCommands.h"
#include "cli/CliText.h"
#include "cli/HeadlessRun.h"
#include "cli/Sweep.h"
#include "sim/RunSeed.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <ostream>
#include <unistd.h>

namespace {

// The main help's footer in French. InLanguage picks it or FooterEn, which keeps the same layout.
constexpr const char* FooterFr = R"(Détail des commandes :
  run FICHIER.tfl --steps N [--period K] [--seed S] [--log CHEMIN] [--obstacles-at T:C[,T:C...]]
      Simule N pas par tops de K pas (1 par défaut ; le dernier top est plus court quand N
      n'est pas un multiple de K), exactement comme l'éditeur, puis écrit la ligne de
      statistiques sur la sortie standard. Sans --seed, la graine est tirée de l'horloge et
      écrite sur la sortie d'erreur. --log écrit le journal d'activité (« - » : la sortie
      standard), octet pour octet celui de l'éditeur. --obstacles-at T:C demande C gêneurs
      de plus quand le temps de simulation vaut T, avant ce pas.
      Options de plus : --set PROP=V (voir sweep ; une valeur par propriété) et --summary
      CHEMIN (« - » : la sortie standard), le résumé CSV du calcul : l'en-tête et la ligne
      de sweep. --save-state CHEMIN écrit l'état de la simulation après le dernier pas ;
      --load-state CHEMIN reprend à cet état (N pas de plus, temps de --obstacles-at
      inchangés, graine de l'état), refusé s'il vient d'un autre circuit ou d'autres --set.
  sweep FICHIER.tfl --steps N [--period K] --seeds A-B|A,B,C [--set PROP=V1,V2,...]...
        [--jobs J] [--out RESULTATS.csv] [--print-commands]
      Un calcul par élément du produit des listes --set et des graines (les graines
      varient le plus vite), sur J fils (par défaut : un par cœur), et un tableau CSV, une
      ligne par calcul dans cet ordre : file, seed, une colonne par propriété, steps,
      generated, arrived, refused, mean_cars, mean_trip_time, birth_rate, wall_seconds,
      error. PROP : speed_limit, birth, green, red, offset, exit_up, exit_right,
      exit_down, exit_left (0 à 100), stats (0 ou 1), éventuellement limitée à un type
      d'élément : roadend, turn, tjunction, crossroad, straight (roadend.birth=20,40).
      --print-commands écrit la commande run de chaque calcul au lieu de les faire.
  errors FICHIER.tfl
      Les erreurs de connexion, une par ligne : gauche haut droite bas, dans l'ordre de la
      vérification.
  info FICHIER.tfl
      Le circuit en JSON : {"width":L,"height":H,"nodes":[{"type":T,"x":X,"y":Y,
      "orientation":O,"length":N,"props":[dix entiers]},...]}, dans l'ordre du fichier.

Langue : --lang fr|en, ou la variable d'environnement TRAFILANE_LANG (français par défaut).
Les sorties (ligne de statistiques, journal, CSV, JSON) sont les mêmes dans les deux langues.

Codes de sortie : 0 terminé ; 1 calcul fait mais journal non écrit (disque plein...) ;
2 fichier illisible, option incorrecte ou circuit avec des erreurs de connexion ;
3 un calcul de sweep a échoué (sa colonne error dit pourquoi).)";

// Footer shown by run --help, set on runCmd after the main footer.
constexpr const char* RunFooterFr =
    R"(Les pas sont groupés en tops de K pas (le dernier plus court quand N n'est pas un multiple
de K), exactement comme dans l'éditeur ; le journal est celui de l'éditeur, octet pour octet.
Sans --seed, la graine est tirée de l'horloge et écrite sur la sortie d'erreur.
--load-state reprend un état écrit par --save-state sur le même circuit (mêmes --set) : N pas
de plus ; quand N est un multiple de K, N pas puis M pas repris donnent le journal de N + M pas.
Codes de sortie : 0 terminé ; 1 calcul fait mais journal, résumé ou état non écrit ; 2 entrée
refusée.)";

// Footer shown by sweep --help.
constexpr const char* SweepFooterFr =
    R"(PROP : speed_limit, birth, green, red, offset, exit_up, exit_right, exit_down, exit_left
(0 à 100), stats (0 ou 1) ; TYPE.PROP la limite à un type d'élément (roadend, turn,
tjunction, crossroad, straight). Lignes dans l'ordre du produit : les listes --set dans
l'ordre donné, les graines en dernier.
Codes de sortie : 0 terminé ; 1 tableau non écrit ; 2 entrée refusée, rien n'est calculé ;
3 au moins un calcul a échoué (colonne error).)";

constexpr const char* FooterEn = R"(Commands in detail:
  run FILE.tfl --steps N [--period K] [--seed S] [--log PATH] [--obstacles-at T:C[,T:C...]]
      Simulates N steps in ticks of K steps (1 by default; the last tick is shorter when N
      is not a multiple of K), exactly as the editor does, then writes the statistics line
      to standard output. Without --seed, the seed is taken from the clock and written to
      standard error. --log writes the activity log ("-": standard output), byte for byte
      the editor's. --obstacles-at T:C asks for C more obstacle cars when the simulation
      time is T, before that step.
      More options: --set PROP=V (see sweep; one value per property) and --summary PATH
      ("-": standard output), the CSV summary of the run: the header and the sweep row.
      --save-state PATH writes the state of the simulation after the last step;
      --load-state PATH goes on from that state (N more steps, --obstacles-at times
      unchanged, the state's seed), refused when it comes from another circuit or other --set.
  sweep FILE.tfl --steps N [--period K] --seeds A-B|A,B,C [--set PROP=V1,V2,...]...
        [--jobs J] [--out RESULTS.csv] [--print-commands]
      One run per element of the product of the --set lists and the seeds (seeds vary
      fastest), on J threads (by default: one per core), and a CSV table, one row per run
      in that order: file, seed, one column per property, steps, generated, arrived,
      refused, mean_cars, mean_trip_time, birth_rate, wall_seconds, error. PROP:
      speed_limit, birth, green, red, offset, exit_up, exit_right, exit_down, exit_left
      (0 to 100), stats (0 or 1), possibly limited to one element type: roadend, turn,
      tjunction, crossroad, straight (roadend.birth=20,40).
      --print-commands writes the run command of each run instead of running them.
  errors FILE.tfl
      The connection errors, one per line: left top right bottom, in the check's order.
  info FILE.tfl
      The circuit in JSON: {"width":W,"height":H,"nodes":[{"type":T,"x":X,"y":Y,
      "orientation":O,"length":N,"props":[ten integers]},...]}, in file order.

Language: --lang en|fr, or the environment variable TRAFILANE_LANG (French by default). The
outputs (statistics line, activity log, CSV, JSON) are the same in both languages.

Exit codes: 0 done; 1 run done but log not written (disk full...); 2 unreadable file,
wrong option or circuit with connection errors; 3 a sweep run failed (its error column
says why).)";

constexpr const char* RunFooterEn =
    R"(The steps are grouped in ticks of K steps (the last one shorter when N is not a multiple
of K), exactly as in the editor; the log is the editor's, byte for byte.
Without --seed, the seed is taken from the clock and written to standard error.
--load-state goes on from a state written by --save-state on the same circuit (same --set): N
more steps; when N is a multiple of K, N steps then M steps resumed give the log of N + M steps.
Exit codes: 0 done; 1 run done but log, summary or state not written; 2 input refused.)";

constexpr const char* SweepFooterEn =
    R"(PROP: speed_limit, birth, green, red, offset, exit_up, exit_right, exit_down, exit_left
(0 to 100), stats (0 or 1); TYPE.PROP limits it to one element type (roadend, turn,
tjunction, crossroad, straight). Rows in the order of the product: the --set lists in the
order given, the seeds last.
Exit codes: 0 done; 1 table not written; 2 input refused, nothing is run;
3 at least one run failed (error column).)";

// Property values of `run --set`: one value each.
bool ParseRunProperties(const std::vector<std::string>& texts, std::vector<PropertyValue>& values,
                        std::string& error, Language language) {
    // Uses the sweep syntax, so the same [TYPE.]PROP=V texts and the same messages apply. A list
    // such as birth=20,40 is accepted there but refused below.
    std::vector<PropertySweep> sweeps;
    if (!ParsePropertySweeps(texts, sweeps, error, language))
        return false;
    // Cleared only once the parse has succeeded, so values holds no property left from an earlier
    // call.
    values.clear();
    for (const PropertySweep& s : sweeps) {
        // run takes one value per property: birth=20,40 has two, so the message names the target's
        // label and the function returns false.
        if (s.values.size() != 1) {
            error = CliText(language, CliMsg::OneValueWithRun, {s.target.label});
            return false;
        }
        values.push_back({s.target, s.values[0]});
    }
    return true;
}

// Replaces the English headings and type names of the CLI11 formatter with French ones. It is
// called only when French is chosen, before any subcommand is added.
void FrenchLabels(CLI::App& app) {
    const auto formatter = app.get_formatter();
    formatter->label("Usage", "Utilisation");
    formatter->label("OPTIONS", "OPTIONS");
    formatter->label("SUBCOMMAND", "COMMANDE");
    formatter->label("Positionals", "Arguments");
    formatter->label("Subcommands", "Commandes");
    formatter->label("REQUIRED", "OBLIGATOIRE");
    formatter->label("TEXT", "TEXTE");
    formatter->label("INT", "ENTIER");
    formatter->label("UINT", "ENTIER");
}

// The language of the messages: --lang wherever it stands, else TRAFILANE_LANG ("en",
// "en_GB.UTF-8"...), else French. It must be known before the parser is built, since the help
// is built in it. False when --lang names a language the program does not speak.
bool ChooseLanguage(int argc, const char* const* argv, Language& language, std::string& refused) {
    // Starts from French, so an unset or unknown TRAFILANE_LANG leaves French.
    language = Language::French;
    if (const char* env = std::getenv("TRAFILANE_LANG"); env != nullptr) {
        // Only the part before the first '_', '.' or '@' counts: en_GB.UTF-8 gives en. An unknown
        // code in the environment is ignored here, unlike on the command line.
        const std::string_view code(env);
        (void)LanguageFromCode(code.substr(0, code.find_first_of("_.@")), language);
    }
    // --lang on the command line overrides the environment, and a later --lang overrides an
    // earlier one. The first refused value stops the scan.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        // After -- every argument is positional, so a --lang there is not read as the option.
        if (arg == "--")
            break;
        std::string_view value;
        // A --lang in last place has no value: it falls through to continue and is left for the
        // parser.
        if (arg == "--lang" && i + 1 < argc)
            value = argv[++i];
        else if (arg.starts_with("--lang="))
            value = arg.substr(7);
        else
            continue;
        if (!LanguageFromCode(value, language)) {
            refused = value;
            return false;
        }
    }
    return true;
}

// The name a parser message starts with ("--steps: ...", "--steps is required").
std::string LeadingName(const std::string& message, std::string_view ending) {
    // Empty when the ending is absent, which the callers take as "this pattern does not match".
    const std::size_t end = message.find(ending);
    return end == std::string::npos ? std::string() : message.substr(0, end);
}

std::string After(const std::string& message, std::string_view marker) {
    // Everything after the first occurrence of marker, or empty when it is absent; for example
    // After("--steps: bad", ": ") gives "bad".
    const std::size_t at = message.find(marker);
    return at == std::string::npos ? std::string() : message.substr(at + marker.size());
}

// The first argument after any --lang, when it is a word: the command asked for.
std::string FirstWord(int argc, const char* const* argv) {
    // Skips --lang with its value, and --lang=..., as ChooseLanguage does: "--lang fr rnu a.tfl"
    // gives "rnu". An option in first place gives empty, so no command is named.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--lang") {
            ++i;
            continue;
        }
        if (arg.starts_with("--lang="))
            continue;
        return arg.starts_with("-") ? std::string() : std::string(arg);
    }
    return {};
}

// The parser's English messages, said again in `language` with the option they refuse.
std::string ParseErrorText(const CLI::ParseError& e, Language language) {
    const std::string message = e.what();
    const std::string kind = e.get_name(); // returned by value: a view of it would dangle
    // A missing command: require_subcommand(1, 1) in TrafilaneSimMain makes the parser's message
    // start with "A subcommand".
    if (kind == "RequiredError") {
        if (message.starts_with("A subcommand"))
            return CliText(language, CliMsg::CommandRequired);
        // Example: "--steps is required" gives the name "--steps".
        if (std::string name = LeadingName(message, " is required"); !name.empty())
            return CliText(language, CliMsg::OptionRequired, {name});
    } else if (kind == "ValidationError") {
        // "--steps: Value abc not in range 0 to 2147483647"
        const std::string name = LeadingName(message, ": ");
        const std::string detail = After(message, "Value ");
        const std::size_t notIn = detail.find(" not in range ");
        const std::size_t to = detail.find(" to ");
        // With the example above: name is "--steps" and detail is "abc not in range 0 to
        // 2147483647", giving the value "abc" and the bounds "0" and "2147483647". 14 is the
        // length of " not in range " and 4 the length of " to ". The check to > notIn rejects a "
        // to " found before the range text.
        if (!name.empty() && notIn != std::string::npos && to != std::string::npos && to > notIn)
            return CliText(language, CliMsg::ValueNotInRange,
                           {name, detail.substr(0, notIn),
                            detail.substr(notIn + 14, to - notIn - 14), detail.substr(to + 4)});
        // A validation message of any other shape passes on, as the reason, its text after the
        // first ": ".
        if (!name.empty())
            return CliText(language, CliMsg::ValueRefused, {name, After(message, ": ")});
    } else if (kind == "ConversionError") {
        // "Could not convert: --seed = abc"
        const std::string what = After(message, "Could not convert: ");
        // Example: "Could not convert: --seed = abc" gives "--seed" and "abc".
        const std::size_t eq = what.find(" = ");
        if (eq != std::string::npos)
            return CliText(language, CliMsg::ValueRefused,
                           {what.substr(0, eq), what.substr(eq + 3)});
    }
    // "--steps: 1 required N missing"
    if (message.ends_with(" missing") && message.find(" required ") != std::string::npos)
        if (std::string name = LeadingName(message, ": "); !name.empty())
            return CliText(language, CliMsg::ValueMissing, {name});
    // Extra arguments come under more than one error kind.
    if (std::string args = After(message, " not expected: "); !args.empty())
        return CliText(language, CliMsg::ArgumentUnexpected, {args});
    // Anything not recognised above is passed on in the parser's own English words.
    return CliText(language, CliMsg::OptionInvalid, {message});
}

} // namespace

int TrafilaneSimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Language lang = Language::French;
    // The language must be settled before the parser is built. A refused --lang is reported in the
    // language chosen so far (environment, an earlier --lang, or French), and nothing is parsed.
    if (std::string refused; !ChooseLanguage(argc, argv, lang, refused)) {
        err << ProgramName << ": "
            << CliText(lang, CliMsg::SeeHelp,
                       {CliText(lang, CliMsg::ValueRefused, {"--lang", refused}) + " (fr, en)"})
            << '\n';
        return ExitBadInput;
    }
    // T picks the French or the English text according to lang; every help string below goes
    // through it.
    const auto T = [lang](const char* french, const char* english) {
        return std::string(InLanguage(lang, french, english));
    };
    const std::string file = T("FICHIER", "FILE");
    const std::string path = T("CHEMIN", "PATH");
    const std::string circuit = T("Le circuit (.tfl)", "The circuit (.tfl)");
    // The circuit's argument, named in usage lines and in "... is required".
    const std::string circuitArg = T("fichier", "file");
    const std::string commandHelp =
        T("Affiche l'aide de cette commande et quitte", "Shows this command's help and exits");
    const std::string noProgressHelp =
        T("Sans barre de progression (elle n'apparaît que sur un terminal)",
          "No progress bar (it only shows on a terminal)");
    const std::string periodHelp =
        T("Pas par top, au moins 1 (1 par défaut)", "Steps per tick, at least 1 (1 by default)");
    std::string langCode;
    const std::string langHelp =
        T("Langue des messages et de l'aide : fr ou en (les sorties ne changent pas)",
          "Language of the messages and the help: fr or en (the outputs do not change)");

    CLI::App app(T("Simulation de trafic sans fenêtre sur les circuits de Trafilane (.tfl).",
                   "Headless traffic simulation on Trafilane circuits (.tfl)."),
                 ProgramName);
    if (lang == Language::French)
        FrenchLabels(app);
    app.set_help_flag("-h,--help", T("Affiche cette aide (aussi après une commande) et quitte",
                                     "Shows this help (also after a command) and exits"));
    // Registered although ChooseLanguage has already read it, so that the parser accepts it and
    // lists it instead of refusing it as unexpected.
    app.add_option("--lang", langCode, langHelp)->type_name("fr|en");
    // Exactly one command is required: giving none produces the RequiredError beginning "A
    // subcommand" that ParseErrorText translates.
    app.require_subcommand(1, 1);

    RunOptions run;
    run.language = lang;
    std::string obstacles;
    CLI::App* runCmd =
        app.add_subcommand("run", T("Simule un circuit et écrit ses statistiques",
                                    "Simulates a circuit and writes its statistics"));
    runCmd->set_help_flag("-h,--help", commandHelp);
    runCmd->add_option(circuitArg, run.file, circuit)->required()->type_name(file);
    runCmd
        ->add_option("-n,--steps", run.steps,
                     T("Nombre de pas de simulation", "Number of simulation steps"))
        ->required()
        ->type_name("N")
        ->check(CLI::Range(0, INT_MAX).description(""));
    runCmd->add_option("-k,--period", run.period, periodHelp)
        ->type_name("K")
        ->check(CLI::Range(1, INT_MAX).description(""));
    // Kept as text and converted by ParseRunSeed after parsing, so a bad seed is reported in lang
    // with that function's message.
    std::string seedText;
    runCmd
        ->add_option("-s,--seed", seedText,
                     T("Graine du générateur aléatoire (0 à 4294967295)",
                       "Seed of the random generator (0 to 4294967295)"))
        ->type_name("S");
    runCmd
        ->add_option("-l,--log", run.logPath,
                     T("Écrit le journal d'activité dans ce fichier (« - » : sortie standard)",
                       "Writes the activity log to this file (\"-\": standard output)"))
        ->type_name(path);
    // Kept as one text and parsed after the parser by run.obstacles.Parse, and only when it is not
    // empty.
    runCmd
        ->add_option("--obstacles-at", obstacles,
                     T("C gêneurs de plus quand le temps vaut T, avant ce pas",
                       "C more obstacle cars when the time is T, before that step"))
        ->type_name("T:C[,T:C...]");
    // Each --set stays text until ParseRunProperties checks it after parsing.
    std::vector<std::string> runSets;
    runCmd
        ->add_option("--set", runSets,
                     T("Donne la valeur V à la propriété de tous les éléments",
                       "Gives the property the value V on every element"))
        ->type_name("[TYPE.]PROP=V");
    runCmd
        ->add_option("--summary", run.summaryPath,
                     T("Écrit le résumé CSV du calcul (« - » : sortie standard)",
                       "Writes the CSV summary of the run (\"-\": standard output)"))
        ->type_name(path);
    runCmd
        ->add_option("--series", run.seriesPath,
                     T("Écrit les mesures de chaque top en CSV (« - » : sortie standard)",
                       "Writes the measures of every tick as CSV (\"-\": standard output)"))
        ->type_name(path);
    runCmd
        ->add_option("--heatmap", run.heatmapPath,
                     T("Écrit les compteurs de chaque unité de route en CSV (« - » : sortie "
                       "standard)",
                       "Writes the counters of every road unit as CSV (\"-\": standard output)"))
        ->type_name(path);
    runCmd
        ->add_option("--save-state", run.saveStatePath,
                     T("Écrit l'état de la simulation après le dernier pas dans ce fichier",
                       "Writes the state of the simulation after the last step to this file"))
        ->type_name(path);
    runCmd
        ->add_option("--load-state", run.loadStatePath,
                     T("Reprend la simulation à cet état (sa graine, son temps) pour N pas de plus",
                       "Goes on from this state (its seed, its time) for N more steps"))
        ->type_name(path);
    bool noProgress = false;
    // Together with isatty below, decides whether a progress bar is drawn.
    runCmd->add_flag("--no-progress", noProgress, noProgressHelp);

    SweepOptions sweep;
    sweep.language = lang;
    // argv[0] as given, or ProgramName when there is no argv[0].
    sweep.program = argc > 0 ? argv[0] : ProgramName;
    CLI::App* sweepCmd = app.add_subcommand(
        "sweep", T("Un calcul par combinaison de propriétés et de graines, en parallèle",
                   "One run per combination of properties and seeds, in parallel"));
    sweepCmd->set_help_flag("-h,--help", commandHelp);
    sweepCmd->add_option(circuitArg, sweep.file, circuit)->required()->type_name(file);
    sweepCmd
        ->add_option("-n,--steps", sweep.steps,
                     T("Nombre de pas de chaque calcul", "Number of steps of each run"))
        ->required()
        ->type_name("N")
        ->check(CLI::Range(0, INT_MAX).description(""));
    sweepCmd->add_option("-k,--period", sweep.period, periodHelp)
        ->type_name("K")
        ->check(CLI::Range(1, INT_MAX).description(""));
    sweepCmd
        ->add_option("--seeds", sweep.seeds,
                     T("Les graines : A-B ou A,B,C", "The seeds: A-B or A,B,C"))
        ->required()
        ->type_name(T("GRAINES", "SEEDS"));
    sweepCmd
        ->add_option("--set", sweep.sets,
                     T("Les valeurs que prend une propriété", "The values a property takes"))
        ->type_name("[TYPE.]PROP=V1,V2,...");
    sweepCmd
        ->add_option("-j,--jobs", sweep.jobs,
                     T("Calculs simultanés (par défaut : un par cœur)",
                       "Runs at the same time (by default: one per core)"))
        ->type_name("J")
        ->check(CLI::Range(1, 4096).description(""));
    sweepCmd
        ->add_option("-o,--out", sweep.outPath,
                     T("Écrit le tableau dans ce fichier (par défaut : sortie standard)",
                       "Writes the table to this file (by default: standard output)"))
        ->type_name(path);
    sweepCmd->add_flag(
        "--print-commands", sweep.printCommands,
        T("Écrit une commande run par calcul (pour GNU parallel, Slurm...) sans calculer",
          "Writes one run command per run (for GNU parallel, Slurm...) without running"));
    bool sweepNoProgress = false;
    sweepCmd->add_flag("--no-progress", sweepNoProgress, noProgressHelp);

    // Shared by errors and info. Only one command is parsed, so only one of them fills it.
    std::string circuitFile;
    CLI::App* errorsCmd =
        app.add_subcommand("errors", T("Liste les erreurs de connexion (code de sortie 0)",
                                       "Lists the connection errors (exit code 0)"));
    errorsCmd->set_help_flag("-h,--help", commandHelp);
    errorsCmd->add_option(circuitArg, circuitFile, circuit)->required()->type_name(file);
    CLI::App* infoCmd =
        app.add_subcommand("info", T("Décrit le circuit en JSON", "Describes the circuit in JSON"));
    infoCmd->set_help_flag("-h,--help", commandHelp);
    infoCmd->add_option(circuitArg, circuitFile, circuit)->required()->type_name(file);
    // The names a first word must match to count as a command; they are used only after a parse
    // failure.
    const std::array<const CLI::App*, 4> knownCommands{runCmd, sweepCmd, errorsCmd, infoCmd};
    // Every command is listed under one heading and accepts --lang after its name.
    for (CLI::App* command : {runCmd, sweepCmd, errorsCmd, infoCmd}) {
        command->group(T("Commandes", "Commands"));
        // Also accepted after the command; already read by ChooseLanguage.
        command->add_option("--lang", langCode, langHelp)->type_name("fr|en");
    }
    // Set last: subcommands copy their parent's footer when they are made.
    app.footer(InLanguage(lang, FooterFr, FooterEn));
    // run and sweep get footers of their own, set after app.footer.
    runCmd->footer(InLanguage(lang, RunFooterFr, RunFooterEn));
    sweepCmd->footer(InLanguage(lang, SweepFooterFr, SweepFooterEn));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help throws a CallForHelp whose exit code is Success. app.exit prints the help of the
        // command it concerns to out and returns 0.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(e, out, err);
        // A mistyped command is named, rather than reported as a missing one.
        const std::string first = FirstWord(argc, argv);
        // Example: "rnu a.tfl" fails to parse and FirstWord gives "rnu", which no command has. The
        // message is then UnknownCommand rather than a missing command.
        if (!first.empty() &&
            std::none_of(knownCommands.begin(), knownCommands.end(),
                         [&first](const CLI::App* c) { return c->get_name() == first; })) {
            err << ProgramName << ": "
                << CliText(lang, CliMsg::SeeHelp, {CliText(lang, CliMsg::UnknownCommand, {first})})
                << '\n';
            return ExitBadInput;
        }
        // Every other failure goes through ParseErrorText, wrapped in the SeeHelp message, with
        // exit code 2.
        err << ProgramName << ": " << CliText(lang, CliMsg::SeeHelp, {ParseErrorText(e, lang)})
            << '\n';
        return ExitBadInput;
    }

    // A parsed subcommand converts to true. Exactly one of the four is set here, so falling
    // through all three tests means run.
    if (*errorsCmd)
        return CommandErrors(circuitFile, out, err, lang);
    if (*infoCmd)
        return CommandInfo(circuitFile, out, err, lang);
    if (*sweepCmd) {
        // No progress bar when --no-progress is given or when standard error is not a terminal,
        // for instance when it is redirected.
        sweep.progress = !sweepNoProgress && ::isatty(STDERR_FILENO) != 0;
        return CommandSweep(sweep, out, err);
    }
    // run's text options are checked in this order: --set, then --seed, then --obstacles-at. The
    // first failure returns 2 before CommandRun is called.
    if (std::string error; !ParseRunProperties(runSets, run.properties, error, lang)) {
        err << ProgramName << ": " << CliText(lang, CliMsg::OptionSays, {"--set", error}) << '\n';
        return ExitBadInput;
    }
    // Only a given --seed sets run.seed; otherwise run.seed keeps the value RunOptions gives it.
    if (runCmd->count("--seed") > 0) {
        std::uint32_t seed = 0;
        std::string error;
        if (!ParseRunSeed(seedText, seed, error, lang)) {
            err << ProgramName << ": " << CliText(lang, CliMsg::OptionSays, {"--seed", error})
                << '\n';
            return ExitBadInput;
        }
        run.seed = seed;
    }
    // An empty text, whether given or not, leaves run.obstacles as it is.
    if (!obstacles.empty()) {
        std::string error;
        if (!run.obstacles.Parse(obstacles, error, lang)) {
            err << ProgramName << ": "
                << CliText(lang, CliMsg::OptionSays, {"--obstacles-at", error}) << '\n';
            return ExitBadInput;
        }
    }
    // Same rule as for sweep: --no-progress or a standard error that is not a terminal turns the
    // bar off.
    run.progress = !noProgress && ::isatty(STDERR_FILENO) != 0;
    return CommandRun(run, out, err);
}
