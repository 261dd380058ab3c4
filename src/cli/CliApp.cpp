#include "cli/CliApp.h"

#include "cli/CircuitCommands.h"
#include "cli/HeadlessRun.h"
#include "cli/Sweep.h"
#include "sim/RunSeed.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <climits>
#include <ostream>
#include <unistd.h>

namespace {

constexpr const char* Footer = R"(Détail des commandes :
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

Codes de sortie : 0 terminé ; 1 calcul fait mais journal non écrit (disque plein...) ;
2 fichier illisible, option incorrecte ou circuit avec des erreurs de connexion ;
3 un calcul de sweep a échoué (sa colonne error dit pourquoi).)";

constexpr const char* RunFooter = R"(Les pas sont groupés en tops de K pas (le dernier plus court quand N n'est pas un multiple
de K), exactement comme dans l'éditeur ; le journal est celui de l'éditeur, octet pour octet.
Sans --seed, la graine est tirée de l'horloge et écrite sur la sortie d'erreur.
--load-state reprend un état écrit par --save-state sur le même circuit (mêmes --set) : N pas
de plus ; quand N est un multiple de K, N pas puis M pas repris donnent le journal de N + M pas.
Codes de sortie : 0 terminé ; 1 calcul fait mais journal, résumé ou état non écrit ; 2 entrée
refusée.)";

constexpr const char* SweepFooter = R"(PROP : speed_limit, birth, green, red, offset, exit_up, exit_right, exit_down, exit_left
(0 à 100), stats (0 ou 1) ; TYPE.PROP la limite à un type d'élément (roadend, turn,
tjunction, crossroad, straight). Lignes dans l'ordre du produit : les listes --set dans
l'ordre donné, les graines en dernier.
Codes de sortie : 0 terminé ; 1 tableau non écrit ; 2 entrée refusée, rien n'est calculé ;
3 au moins un calcul a échoué (colonne error).)";

// Property values of `run --set`: one value each.
bool ParseRunProperties(const std::vector<std::string>& texts, std::vector<PropertyValue>& values,
                        std::string& error) {
    std::vector<PropertySweep> sweeps;
    if (!ParsePropertySweeps(texts, sweeps, error))
        return false;
    values.clear();
    for (const PropertySweep& s : sweeps) {
        if (s.values.size() != 1) {
            error = s.target.label + " : une seule valeur avec run (plusieurs : sweep)";
            return false;
        }
        values.push_back({s.target, s.values[0]});
    }
    return true;
}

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

} // namespace

int TrafilaneSimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app("Simulation de trafic sans fenêtre sur les circuits de Trafilane (.tfl).",
                 ProgramName);
    FrenchLabels(app);
    app.set_help_flag("-h,--help", "Affiche cette aide (aussi après une commande) et quitte");
    app.require_subcommand(1, 1);

    RunOptions run;
    std::string obstacles;
    CLI::App* runCmd = app.add_subcommand("run", "Simule un circuit et écrit ses statistiques");
    runCmd->set_help_flag("-h,--help", "Affiche l'aide de cette commande et quitte");
    runCmd->add_option("fichier", run.file, "Le circuit (.tfl)")->required()->type_name("FICHIER");
    runCmd->add_option("-n,--steps", run.steps, "Nombre de pas de simulation")
        ->required()
        ->type_name("N")
        ->check(CLI::Range(0, INT_MAX).description(""));
    runCmd->add_option("-k,--period", run.period, "Pas par top, au moins 1 (1 par défaut)")
        ->type_name("K")
        ->check(CLI::Range(1, INT_MAX).description(""));
    std::string seedText;
    runCmd->add_option("-s,--seed", seedText, "Graine du générateur aléatoire (0 à 4294967295)")
        ->type_name("S");
    runCmd->add_option("-l,--log", run.logPath,
                       "Écrit le journal d'activité dans ce fichier (« - » : sortie standard)")
        ->type_name("CHEMIN");
    runCmd->add_option("--obstacles-at", obstacles,
                       "C gêneurs de plus quand le temps vaut T, avant ce pas")
        ->type_name("T:C[,T:C...]");
    std::vector<std::string> runSets;
    runCmd->add_option("--set", runSets, "Donne la valeur V à la propriété de tous les éléments")
        ->type_name("[TYPE.]PROP=V");
    runCmd->add_option("--summary", run.summaryPath,
                       "Écrit le résumé CSV du calcul (« - » : sortie standard)")
        ->type_name("CHEMIN");
    runCmd->add_option("--series", run.seriesPath,
                       "Écrit les mesures de chaque top en CSV (« - » : sortie standard)")
        ->type_name("CHEMIN");
    runCmd->add_option("--heatmap", run.heatmapPath,
                       "Écrit les compteurs de chaque unité de route en CSV (« - » : sortie "
                       "standard)")
        ->type_name("CHEMIN");
    runCmd->add_option("--save-state", run.saveStatePath,
                       "Écrit l'état de la simulation après le dernier pas dans ce fichier")
        ->type_name("CHEMIN");
    runCmd->add_option("--load-state", run.loadStatePath,
                       "Reprend la simulation à cet état (sa graine, son temps) pour N pas de plus")
        ->type_name("CHEMIN");
    bool noProgress = false;
    runCmd->add_flag("--no-progress", noProgress,
                     "Sans barre de progression (elle n'apparaît que sur un terminal)");

    SweepOptions sweep;
    sweep.program = argc > 0 ? argv[0] : ProgramName;
    CLI::App* sweepCmd = app.add_subcommand(
        "sweep", "Un calcul par combinaison de propriétés et de graines, en parallèle");
    sweepCmd->set_help_flag("-h,--help", "Affiche l'aide de cette commande et quitte");
    sweepCmd->add_option("fichier", sweep.file, "Le circuit (.tfl)")->required()->type_name("FICHIER");
    sweepCmd->add_option("-n,--steps", sweep.steps, "Nombre de pas de chaque calcul")
        ->required()
        ->type_name("N")
        ->check(CLI::Range(0, INT_MAX).description(""));
    sweepCmd->add_option("-k,--period", sweep.period, "Pas par top, au moins 1 (1 par défaut)")
        ->type_name("K")
        ->check(CLI::Range(1, INT_MAX).description(""));
    sweepCmd->add_option("--seeds", sweep.seeds, "Les graines : A-B ou A,B,C")
        ->required()
        ->type_name("GRAINES");
    sweepCmd->add_option("--set", sweep.sets, "Les valeurs que prend une propriété")
        ->type_name("[TYPE.]PROP=V1,V2,...");
    sweepCmd->add_option("-j,--jobs", sweep.jobs, "Calculs simultanés (par défaut : un par cœur)")
        ->type_name("J")
        ->check(CLI::Range(1, 4096).description(""));
    sweepCmd->add_option("-o,--out", sweep.outPath,
                         "Écrit le tableau dans ce fichier (par défaut : sortie standard)")
        ->type_name("CHEMIN");
    sweepCmd->add_flag("--print-commands", sweep.printCommands,
                       "Écrit une commande run par calcul (pour GNU parallel, Slurm...) sans calculer");
    bool sweepNoProgress = false;
    sweepCmd->add_flag("--no-progress", sweepNoProgress,
                       "Sans barre de progression (elle n'apparaît que sur un terminal)");

    std::string file;
    CLI::App* errorsCmd =
        app.add_subcommand("errors", "Liste les erreurs de connexion (code de sortie 0)");
    errorsCmd->set_help_flag("-h,--help", "Affiche l'aide de cette commande et quitte");
    errorsCmd->add_option("fichier", file, "Le circuit (.tfl)")->required()->type_name("FICHIER");
    CLI::App* infoCmd = app.add_subcommand("info", "Décrit le circuit en JSON");
    infoCmd->set_help_flag("-h,--help", "Affiche l'aide de cette commande et quitte");
    infoCmd->add_option("fichier", file, "Le circuit (.tfl)")->required()->type_name("FICHIER");
    const std::array<const CLI::App*, 4> knownCommands{runCmd, sweepCmd, errorsCmd, infoCmd};
    for (CLI::App* command : {runCmd, sweepCmd, errorsCmd, infoCmd})
        command->group("Commandes");
    // Set last: subcommands copy their parent's footer when they are made.
    app.footer(Footer);
    runCmd->footer(RunFooter);
    sweepCmd->footer(SweepFooter);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(e, out, err);
        // A mistyped command is named, rather than reported as a missing one.
        const std::string first = argc > 1 ? argv[1] : "";
        if (!first.empty() && first[0] != '-' &&
            std::none_of(knownCommands.begin(), knownCommands.end(),
                         [&first](const CLI::App* c) { return c->get_name() == first; })) {
            err << ProgramName << ": commande inconnue « " << first << " » (voir --help)\n";
            return ExitBadInput;
        }
        err << ProgramName << ": " << e.what() << " (voir --help)\n";
        return ExitBadInput;
    }

    if (*errorsCmd)
        return CommandErrors(file, out, err);
    if (*infoCmd)
        return CommandInfo(file, out, err);
    if (*sweepCmd) {
        sweep.progress = !sweepNoProgress && ::isatty(STDERR_FILENO) != 0;
        return CommandSweep(sweep, out, err);
    }
    if (std::string error; !ParseRunProperties(runSets, run.properties, error)) {
        err << ProgramName << ": --set : " << error << '\n';
        return ExitBadInput;
    }
    if (runCmd->count("--seed") > 0) {
        std::uint32_t seed = 0;
        std::string error;
        if (!ParseRunSeed(seedText, seed, error)) {
            err << ProgramName << ": --seed : " << error << '\n';
            return ExitBadInput;
        }
        run.seed = seed;
    }
    if (!obstacles.empty()) {
        std::string error;
        if (!run.obstacles.Parse(obstacles, error)) {
            err << ProgramName << ": --obstacles-at : " << error << '\n';
            return ExitBadInput;
        }
    }
    run.progress = !noProgress && ::isatty(STDERR_FILENO) != 0;
    return CommandRun(run, out, err);
}
