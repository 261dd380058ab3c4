/*
 * Builds the Properties window's nine edits and check box, moves NodeProps values between those
 * controls and m_values, and applies them to the active document's selected nodes or, when none is
 * selected, to the application defaults. LoadSelection merges the selection into m_values, and
 * DoDataExchange(false) fills the controls from it. Leaving an edit, clicking the box, or pressing
 * Enter or Escape calls PostApply, which queues one OnApplyProps; that call reads the controls
 * back with DoDataExchange(true) and writes them out. An event filter on every edit drives these
 * applies, routes Alt and a letter to OnMnemonic, and keeps the m_reporting flag, which stops the
 * focus moves caused by a refusal message from applying again.
 */
#include "app/PropDlg.h"

#include "app/App.h"
#include "app/AppSettings.h"
#include "app/IntField.h"
#include "app/PropValues.h"
#include "app/UserPrompts.h"
#include "app/WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>

// The destructor resets this to null when it still points at the window being destroyed, so the
// pointer never names a destroyed window.
CPropDlg* g_propDlg = nullptr;

namespace {

// The range of every numeric field. It is used both to parse entries and to replace out-of-range
// values when loading.
constexpr int FieldMin = 0;
constexpr int FieldMax = 100;

// Translates in the "CPropDlg" context, where the class's QT_TR_NOOP texts live. The buddy lets
// the label's underlined letter move the focus to its edit.
QLabel* Buddy(const char* text, QLineEdit* edit, QWidget* parent) {
    auto* label = new QLabel(QCoreApplication::translate("CPropDlg", text), parent);
    label->setBuddy(edit);
    return label;
}

// Alt must be the only modifier, apart from the keypad flag, and the key must be a letter.
// Alt+Shift+B, for example, is refused because Shift is present.
bool IsMnemonicKey(const QKeyEvent* event) {
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier &&
           event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z;
}

// Takes the character after the first '&' and upper-cases it, so "Durée feu &vert" gives 'V'. It
// gives a null QChar when there is no '&' or the '&' is the last character.
QChar MnemonicOf(const QString& text) {
    const qsizetype amp = text.indexOf(u'&');
    return amp >= 0 && amp + 1 < text.size() ? text.at(amp + 1).toUpper() : QChar();
}

} // namespace

// A tool window kept on top, with only a title and a close button. It is non-modal, so the main
// window stays usable while it is shown.
CPropDlg::CPropDlg(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(tr(SelectionCaption));
    setModal(false);
    CreateControls();
}

CPropDlg::~CPropDlg() {
    if (g_propDlg == this)
        g_propDlg = nullptr;
}

// All edits share one validator that accepts only digits, the empty string included, so a minus
// sign can never be typed; the 0..100 range is checked when the values are applied. The edits are
// sized to fit five zeros plus 8 px. The statistics field gets no edit, so its m_edits slot stays
// null.
void CPropDlg::CreateControls() {
    auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    const int editWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8;
    for (int f = 0; f < NodeProps::FieldCount; ++f) {
        if (f == PropValues::StatisticsField)
            continue;
        auto* edit = new QLineEdit(this);
        edit->setValidator(digits);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedWidth(editWidth);
        edit->installEventFilter(this);
        m_edits[static_cast<std::size_t>(f)] = edit;
    }
    m_statistics = new QCheckBox(tr("&Statistiques"), this);
    // Clicking the box applies at once; it has no focus-out step like the edits do.
    connect(m_statistics, &QCheckBox::clicked, this, &CPropDlg::PostApply);

    auto* top = new QGridLayout;
    top->setHorizontalSpacing(12);
    // The order of these labels must match NodeProps fields 0 to 4, because field f is placed in
    // row f.
    const char* labels[] = {QT_TR_NOOP("&Limite de vitesse"),
                            QT_TR_NOOP("Proba. &nouvelle voiture"), QT_TR_NOOP("Durée feu &vert"),
                            QT_TR_NOOP("Durée feu &rouge"), QT_TR_NOOP("&Synchronisation feu")};
    for (int f = 0; f < 5; ++f) {
        top->addWidget(Buddy(labels[f], Edit(f), this), f, 0);
        top->addWidget(Edit(f), f, 1, Qt::AlignRight);
    }

    // The caption of the exits sits on a sunken line, as a group title.
    auto* caption = new QHBoxLayout;
    // A short sunken line before the caption and a stretching one after it. The stretch factor 1
    // on the second line makes it fill the rest of the row.
    auto* lead = new QFrame(this);
    lead->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    lead->setFixedWidth(6);
    auto* rest = new QFrame(this);
    rest->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    caption->setSpacing(2);
    caption->addWidget(lead);
    caption->addWidget(new QLabel(tr(" Probabilité d'aller..."), this));
    caption->addWidget(rest, 1);

    auto* exits = new QGridLayout;
    const char* exitLabels[] = {QT_TR_NOOP("&Haut"), QT_TR_NOOP("&Droite"), QT_TR_NOOP("&Bas"),
                                QT_TR_NOOP("&Gauche")};
    // Fields 5 to 8 are the four exits. Each has its label in row 0 and its edit in row 1 of
    // column d.
    for (int d = 0; d < 4; ++d) {
        QLineEdit* edit = Edit(5 + d);
        exits->addWidget(Buddy(exitLabels[d], edit, this), 0, d, Qt::AlignHCenter);
        exits->addWidget(edit, 1, d, Qt::AlignHCenter);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(caption);
    layout->addLayout(exits);
    layout->addSpacing(4);
    layout->addWidget(m_statistics);
    // The window takes its size hint and cannot be resized. This is also why RestorePlacement
    // moves the window but never resizes it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Tab order: the order of the fields on screen, the box last.
    QWidget* previous = nullptr;
    // Tab order runs 0 to 8 and then the box, and m_mnemonics is filled in the same order;
    // OnMnemonic relies on that order to find "the next one after the focus". The letters come
    // from the translated texts, so a translation's own underlined letters work.
    for (int f : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        if (previous != nullptr)
            setTabOrder(previous, Edit(f));
        previous = Edit(f);
        const char* text = f < 5 ? labels[f] : exitLabels[f - 5];
        // With the French texts, 'S' is shared by field 4 ("&Synchronisation feu") and the box
        // ("&Statistiques"). Every other letter is unique.
        m_mnemonics.emplace_back(MnemonicOf(tr(text)), Edit(f));
    }
    setTabOrder(previous, m_statistics);
    m_mnemonics.emplace_back(MnemonicOf(m_statistics->text()), m_statistics);
}

// --- Loading and exchange --------------------------------------------------------------------

void CPropDlg::OnInitDialog() {
    // A null document yields the defaults and the defaults caption.
    LoadSelection(nullptr);
    RestorePlacement();
}

// m_values is replaced as a whole and the controls are rewritten from it, so any text typed but
// not yet applied is lost. anySelected picks the caption.
void CPropDlg::LoadSelection(CDoc* doc) {
    bool anySelected = false;
    m_values = PropValues::MergeSelection(doc, theApp->m_defaultProps, anySelected);
    DoDataExchange(false);
    setWindowTitle(tr(anySelected ? SelectionCaption : DefaultsCaption));
}

// Walks ExchangeOrder (0–4, 9, 5–8), so a refusal reports the first bad field in on-screen order.
// When loading, MixedValue gives an empty edit, and a value outside 0..100 becomes 0 in both the
// edit and m_values. When saving, fields before a refused one are already stored in m_values and
// later ones are not.
bool CPropDlg::DoDataExchange(bool save) {
    for (int f : PropValues::ExchangeOrder) {
        std::int32_t& value = m_values.Field(f);
        if (f == PropValues::StatisticsField) {
            if (save)
                value = m_statistics->isChecked() ? 1 : 0;
            else
                m_statistics->setChecked(value == 1);
            continue;
        }
        QLineEdit* edit = Edit(f);
        if (!save) {
            if (value == PropValues::MixedValue) {
                edit->clear();
                continue;
            }
            if (value < FieldMin || value > FieldMax)
                value = FieldMin;
            edit->setText(QString::number(value));
            continue;
        }
        if (edit->text().isEmpty()) {
            value = PropValues::MixedValue;
            continue;
        }
        int parsed = 0;
        const IntFieldResult r = ParseIntField(edit->text(), FieldMin, FieldMax, parsed);
        if (r != IntFieldResult::Ok) {
            // Set before the message because the message box takes the focus. The edit's FocusOut
            // would otherwise call PostApply again and report the same refusal a second time.
            // FocusIn on m_refusedEdit clears the flag.
            m_reporting = true;
            m_refusedEdit = edit;
            theApp->Prompts().ShowMessage(this, IntFieldMessage(r, FieldMin, FieldMax));
            if (isVisible()) {
                activateWindow();
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
            }
            // When the edit already has the focus, or the window is hidden, no FocusIn will come
            // to clear the flag, so it is cleared here.
            if (edit->hasFocus() || !isVisible())
                m_reporting = false;
            return false;
        }
        value = parsed;
    }
    return true;
}

// The same range check as saving, but with no message and no change to m_values. Empty edits pass,
// and the null statistics slot is skipped.
bool CPropDlg::FieldsValid() const {
    for (int f = 0; f < NodeProps::FieldCount; ++f) {
        const QLineEdit* edit = m_edits[static_cast<std::size_t>(f)];
        int parsed = 0;
        if (edit != nullptr && !edit->text().isEmpty() &&
            ParseIntField(edit->text(), FieldMin, FieldMax, parsed) != IntFieldResult::Ok)
            return false;
    }
    return true;
}

// --- Applying ------------------------------------------------------------------------------------

void CPropDlg::PostApply() {
    // Applies queued before the first one runs would apply the same fields again; one is enough.
    if (m_applyPending)
        return;
    // The flag is cleared at the start of OnApplyProps, so a PostApply made while that call runs
    // queues a new apply.
    m_applyPending = true;
    // Queued, so it runs after the current event completes: the focus change or click has
    // finished, and the fields and selection are read as they are then.
    QMetaObject::invokeMethod(this, &CPropDlg::OnApplyProps, Qt::QueuedConnection);
}

void CPropDlg::OnApplyProps() {
    m_applyPending = false;
    // On a refusal nothing is written, neither to the selection nor to the defaults.
    if (!DoDataExchange(true))
        return;
    CDoc* doc = theApp != nullptr ? theApp->GetActiveDocument() : nullptr;
    // This returns false when there is no document or no node is selected. The fields then go to
    // the defaults, which are saved only when one of them actually changed. If every field is
    // empty (MixedValue), the defaults stay the same and nothing is written.
    if (!PropValues::ApplyToSelection(m_values, doc)) {
        const NodeProps before = theApp->m_defaultProps;
        PropValues::ApplyToDefaults(m_values, theApp->m_defaultProps);
        if (theApp->m_defaultProps != before)
            CAppSettings::WriteDefaultNode(theApp->m_defaultProps);
    }
}

// The apply is only queued here, so FieldsValid predicts whether it will refuse. An invalid window
// stays visible, so the refusal can give the focus back to its field.
void CPropDlg::OnOkOrCancel() {
    PostApply();
    if (FieldsValid())
        hide();
}

// --- Window events ---------------------------------------------------------------------------

// Keys typed here are the window's own, as in any dialog: the main window's keys (single letters
// choosing tools, Ctrl+A...) do not reach through it.
bool CPropDlg::event(QEvent* event) {
    // Accepting the override makes the key arrive as a normal KeyPress to the focused widget
    // instead of firing an application shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

// Returns false when no field has the letter, so the key is handled as usual. Example: with the
// focus on field 4, Alt+S matches field 4 and the box; the scan past the focus reaches the box,
// which only gets the focus because it is not the sole match. Pressing Alt+S again finds nothing
// after the box, so the focus wraps to field 4.
bool CPropDlg::OnMnemonic(QChar letter) {
    std::vector<QWidget*> matches;
    for (const auto& [key, widget] : m_mnemonics)
        if (key == letter)
            matches.push_back(widget);
    if (matches.empty())
        return false;
    // The first match after the focus in tab order, else the first one.
    QWidget* target = matches.front();
    bool afterFocus = false;
    for (const auto& [key, widget] : m_mnemonics) {
        // If the focused widget is not in the list, afterFocus never becomes true and the first
        // match is chosen.
        if (widget == focusWidget()) {
            afterFocus = true;
            continue;
        }
        if (afterFocus && key == letter) {
            target = widget;
            break;
        }
    }
    target->setFocus(Qt::ShortcutFocusReason);
    // Selecting the text lets the next keystroke replace the old value.
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        edit->selectAll();
    else if (target == m_statistics && matches.size() == 1)
        m_statistics->click();
    return true;
}

// Installed on the edits only. FocusOut applies the value unless a refusal is being reported. A
// key press or mouse press means the user is acting again, so reporting ends. Returning true
// consumes Alt and a letter.
bool CPropDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusOut:
        if (!m_reporting)
            PostApply();
        break;
    case QEvent::FocusIn:
        if (watched == m_refusedEdit)
            m_reporting = false;
        break;
    case QEvent::KeyPress:
        m_reporting = false;
        // An edit would take Alt and a letter as text.
        if (const auto* key = static_cast<QKeyEvent*>(event);
            IsMnemonicKey(key) && OnMnemonic(QChar(key->key())))
            return true;
        break;
    case QEvent::MouseButtonPress: m_reporting = false; break;
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

// Enter and Escape both apply; neither discards the changes. Returning without calling QDialog
// keeps its Escape-to-reject and Return-to-default-button behaviour from acting. Alt and a letter
// typed while the box has the focus are handled here.
void CPropDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: OnOkOrCancel(); return;
    default:
        if (IsMnemonicKey(event) && OnMnemonic(QChar(event->key())))
            return;
        QDialog::keyPressEvent(event);
    }
}

void CPropDlg::closeEvent(QCloseEvent* event) {
    // Closing only hides: the window lives as long as the main frame.
    event->ignore();
    // Hiding keeps the controls and m_values for the next time the window is shown.
    hide();
}

// A hidden window receives no FocusIn, so nothing else would clear the flag.
void CPropDlg::hideEvent(QHideEvent* event) {
    m_reporting = false;
    QDialog::hideEvent(event);
}

// --- Placement -----------------------------------------------------------------------------------

void CPropDlg::SavePlacement() {
    // The frame geometry, title bar included, matches what move() places for a top-level window.
    // right and bottom are one past the frame: left 100 with width 200 gives right 300.
    WindowPlacement p;
    const QRect frame = frameGeometry();
    p.showCmd = isVisible() ? WindowPlacement::ShowNormal : WindowPlacement::ShowHidden;
    p.left = frame.left();
    p.top = frame.top();
    p.right = frame.left() + frame.width();
    p.bottom = frame.top() + frame.height();
    CAppSettings::WritePropPos(p.ToBytes());
}

// Places the window 32 px in from the owner's right edge and 120 px below its top. With owner
// right 1199, top 50 and a hint width of 250, the result is (917, 170). With no owner, the current
// position is kept.
QPoint CPropDlg::DefaultPosition() const {
    const QWidget* owner = parentWidget();
    if (owner == nullptr)
        return pos();
    const QRect area = owner->geometry();
    return QPoint(area.right() - sizeHint().width() - 32, area.top() + 120);
}

void CPropDlg::RestorePlacement() {
    const std::optional<QByteArray> stored = CAppSettings::ReadPropPos();
    if (!stored) {
        move(DefaultPosition());
        show();
        return;
    }
    // A stored placement that cannot be read returns before show(), so the window stays hidden and
    // unmoved.
    const std::optional<WindowPlacement> p = WindowPlacement::FromBytes(*stored);
    if (!p)
        return;
    // A point 24 px right and 8 px down from the frame's corner, inside the title bar, must lie on
    // some screen, or the default position is used.
    QPoint at(p->left, p->top);
    // A placement from another screen layout must not leave the window out of reach.
    if (QGuiApplication::screenAt(at + QPoint(24, 8)) == nullptr)
        at = DefaultPosition();
    move(at);
    if (p->showCmd != WindowPlacement::ShowHidden)
        show();
}
