/*
 * Builds the language menu as two exclusive checkable actions. Choosing one only stores the
 * setting and, when the application object exists, tells the user it takes effect at the next
 * start.
 */
#include "app/LanguageMenu.h"

#include "app/App.h"
#include "app/AppSettings.h"
#include "app/CommandTable.h"
#include "app/UserPrompts.h"

#include <QActionGroup>
#include <QMenu>

namespace {

void OnChooseLanguage(Language language, QWidget* parent) {
    CAppSettings::WriteLanguage(language);
    if (theApp != nullptr)
        theApp->Prompts().ShowMessage(
            parent, TrText(QT_TRANSLATE_NOOP("Trafilane", "La langue choisie sera celle de "
                                                          "Trafilane au prochain démarrage.")));
}

} // namespace

QMenu* CreateLanguageMenu(QWidget* parent) {
    auto* menu = new QMenu(TrText(QT_TRANSLATE_NOOP("Trafilane", "&Langue")), parent);
    menu->setObjectName(QStringLiteral("languageMenu"));
    auto* group = new QActionGroup(menu);
    // The check shows the stored choice when there is one, else the running interface's language,
    // or French without an application object; after choosing English, the menu shows English
    // checked while the interface is still French.
    const Language current = theApp != nullptr ? theApp->UiLanguage() : Language::French;
    const Language chosen = CAppSettings::ReadLanguage().value_or(current);
    const struct {
        Language language;
        const char* name;
    } choices[] = {{Language::French, "Français"}, {Language::English, "English"}};
    for (const auto& choice : choices) {
        QAction* action = menu->addAction(QString::fromUtf8(choice.name));
        action->setCheckable(true);
        action->setChecked(choice.language == chosen);
        action->setStatusTip(TrText(QT_TRANSLATE_NOOP(
            "Trafilane", "Choisit la langue de l'interface, appliquée au prochain démarrage")));
        // The group keeps the two checks exclusive: triggering one unchecks the other.
        group->addAction(action);
        const Language language = choice.language;
        QObject::connect(action, &QAction::triggered, menu,
                         [language, parent] { OnChooseLanguage(language, parent); });
    }
    return menu;
}
