#include "cli/CliApp.h"

#include "cli/CircuitCommands.h"
#include "cli/HeadlessRun.h"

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
  errors FICHIER.tfl
      Les erreurs de connexion, une par ligne : gauche haut droite bas, dans l'ordre de la
      vérification.
  info FICHIER.tfl
      Le circuit en JSON : {"width":L,"height":H,"nodes":[{"type":T,"x":X,"y":Y,
      "orientation":O,"length":N,"props":[dix entiers]},...]}, dans l'ordre du fichier.

Codes de sortie : 0 terminé ; 1 calcul fait mais journal non écrit (disque plein...) ;
2 fichier illisible, option incorrecte ou circuit avec des erreurs de connexion.)";

constexpr const char* RunFooter = R"(Les pas sont groupés en tops de K pas (le dernier plus court quand N n'est pas un multiple
de K), exactement comme dans l'éditeur ; le journal est celui de l'éditeur, octet pour octet.
Sans --seed, la graine est tirée de l'horloge et écrite sur la sortie d'erreur.
Codes de sortie : 0 terminé ; 1 calcul fait mais journal non écrit ; 2 entrée refusée.)";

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
    runCmd->add_option("-s,--seed", run.seed, "Graine du générateur aléatoire (0 à 4294967295)")
        ->type_name("S");
    runCmd->add_option("-l,--log", run.logPath,
                       "Écrit le journal d'activité dans ce fichier (« - » : sortie standard)")
        ->type_name("CHEMIN");
    runCmd->add_option("--obstacles-at", obstacles,
                       "C gêneurs de plus quand le temps vaut T, avant ce pas")
        ->type_name("T:C[,T:C...]");
    bool noProgress = false;
    runCmd->add_flag("--no-progress", noProgress,
                     "Sans barre de progression (elle n'apparaît que sur un terminal)");

    std::string file;
    CLI::App* errorsCmd =
        app.add_subcommand("errors", "Liste les erreurs de connexion (code de sortie 0)");
    errorsCmd->set_help_flag("-h,--help", "Affiche l'aide de cette commande et quitte");
    errorsCmd->add_option("fichier", file, "Le circuit (.tfl)")->required()->type_name("FICHIER");
    CLI::App* infoCmd = app.add_subcommand("info", "Décrit le circuit en JSON");
    infoCmd->set_help_flag("-h,--help", "Affiche l'aide de cette commande et quitte");
    infoCmd->add_option("fichier", file, "Le circuit (.tfl)")->required()->type_name("FICHIER");
    const std::array<const CLI::App*, 3> knownCommands{runCmd, errorsCmd, infoCmd};
    for (CLI::App* command : {runCmd, errorsCmd, infoCmd})
        command->group("Commandes");
    // Set last: subcommands copy their parent's footer when they are made.
    app.footer(Footer);
    runCmd->footer(RunFooter);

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
