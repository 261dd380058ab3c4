/*
 * Tests copying and pasting a node group through the system clipboard. A source document's copy
 * command puts the group on the clipboard under the circuit format. The fixture view's paste
 * command then starts a paste mode: the group follows the pointer, and a click that fits places it
 * as one undo step. Other tests hand the view a group directly through BeginPaste to check blocked
 * clicks, turning and cancelling. They also put unreadable or oversized content on the clipboard
 * and expect one RecordingShell message for each refusal.
 */
#include "model/CircuitFile.h"
#include "support/ModelFixtures.h"
#include "view/GroupClipboard.h"
#include "view/ViewFixture.h"
#include "view/ViewTestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QTest>

namespace {

// Comparing whole NodeRecord values checks position and every property at once.
std::vector<NodeRecord> Records(const CDoc& doc) { return doc.ToCircuitData().nodes; }

} // namespace

class ClipboardTest : public QObject {
    Q_OBJECT
private slots:
    // Copy in one document, paste into another through the system clipboard: the group follows
    // the pointer, a click places it as one step, and the pasted nodes become the selection.
    void roundTripBetweenDocuments() {
        CDoc source;
        CEditTools tools;
        CDocCommands sourceCommands(source, tools);
        // The T junction gets properties that differ from the defaults, so the round trip shows
        // that properties survive the copy.
        CNode t = MakeNode(TJunction, 5, 5, 2);
        t.m_props.speedLimit = 5;
        t.m_props.exitProbability = {1, 2, 3, 4};
        source.AddNode(MakeNode(RoadEnd, 1, 1));
        source.AddNode(t);
        source.AddNode(MakeNode(StraightRoad, 9, 5, Down, 2));
        // Only nodes 1 and 2 are selected, so the road end at index 0 stays behind and the copied
        // group holds two nodes.
        source.SelectNode(source.m_nodes[1].get(), false);
        source.SelectNode(source.m_nodes[2].get(), false);
        sourceCommands.OnCommand(ID_EDIT_COPY);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(CircuitMimeType)));

        RecordingShell shell;
        ViewFixture f;
        f.Add(RoadEnd, 0, 0, Right);
        // A prior selection lets the test show that pasting replaces it and that undo brings it
        // back.
        f.doc.SelectNode(f.doc.m_nodes[0].get(), false);
        const int before = f.commands.UndoStack().index();
        QVERIFY(f.view->OnCommand(ID_EDIT_PASTE));
        QVERIFY(f.view->IsPasting());
        // The group is built straight from the source document so its size can be compared with
        // the one the view read from the clipboard.
        const NodeGroup copied = CopySelection(source);
        QCOMPARE((Size{f.view->PasteGroup()->width, f.view->PasteGroup()->height}),
                 (Size{copied.width, copied.height}));

        // Centred on the pointer.
        f.Move(CellPoint(10, 6));
        // The top-left cell is the pointer cell minus half the size, with integer division; a 5 x
        // 3 group at (10, 6) would start at (8, 5).
        QCOMPARE(f.view->PasteCell(), (Point{10 - copied.width / 2, 6 - copied.height / 2}));
        QVERIFY(f.view->PasteFits());
        f.Click(CellPoint(10, 6));
        QVERIFY(!f.view->IsPasting());
        QCOMPARE(f.commands.UndoStack().index(), before + 1);

        const std::vector<NodeRecord> pasted = Records(f.doc);
        // One node already in the fixture plus two pasted gives three, with the pasted ones after
        // it.
        QCOMPARE(pasted.size(), std::size_t(3));
        const std::vector<NodeRecord> originals = Records(source);
        // Each pasted node is its original shifted by the same offset, properties whole.
        const int dx = pasted[1].x - originals[1].x;
        const int dy = pasted[1].y - originals[1].y;
        for (std::size_t i = 1; i < 3; ++i) {
            NodeRecord expected = originals[i];
            expected.x += dx;
            expected.y += dy;
            QCOMPARE(pasted[i], expected);
        }
        QVERIFY(f.doc.m_nodes[0]->m_state == Unselected);
        QVERIFY(f.doc.m_nodes[1]->m_state == Selected && f.doc.m_nodes[2]->m_state == Selected);

        // One undo removes both pasted nodes and restores the earlier selection.
        f.commands.OnCommand(ID_EDIT_UNDO);
        QCOMPARE(f.doc.m_nodes.size(), std::size_t(1));
        QVERIFY(f.doc.m_nodes[0]->m_state == Selected);
    }

    // While the group does not fit, a click places nothing; the right button turns the group,
    // Escape cancels.
    void blockedRotatedAndCancelled() {
        RecordingShell shell;
        ViewFixture f;
        NodeGroup g;
        g.width = 4;
        g.height = 1;
        g.nodes = {MakeNode(StraightRoad, 0, 0, Right, 3)};
        f.view->BeginPaste(g);
        // With the pointer at column 0, the 4-wide group starts at column -2.
        f.Move(CellPoint(0, 0)); // half of it left of the grid
        QVERIFY(!f.view->PasteFits());
        // A click on a blocked position neither places the group nor ends the paste.
        f.Click(CellPoint(0, 0));
        QVERIFY(f.view->IsPasting());
        QVERIFY(f.doc.m_nodes.empty());

        // Turning swaps the extent, so 4 x 1 becomes 1 x 4.
        QTest::mouseClick(f.Vp(), Qt::RightButton, {}, CellPoint(5, 5));
        QCOMPARE((Size{f.view->PasteGroup()->width, f.view->PasteGroup()->height}), (Size{1, 4}));
        QTest::keyClick(f.Vp(), Qt::Key_Escape);
        QVERIFY(!f.view->IsPasting());
        QVERIFY(f.doc.m_nodes.empty());
    }

    // Anything but a readable group of ours is refused with a message; nothing changes.
    void badClipboardContentIsRefused() {
        RecordingShell shell;
        // A 3 x 3 grid is too small for the 4-wide group used below.
        ViewFixture f(3, 3);
        // Each call replaces the whole clipboard content; the clipboard takes ownership of the
        // QMimeData.
        const auto put = [](const char* format, const QByteArray& bytes) {
            auto* mime = new QMimeData;
            mime->setData(QString::fromLatin1(format), bytes);
            QGuiApplication::clipboard()->setMimeData(mime);
        };
        NodeGroup big;
        big.width = 4;
        big.height = 1;
        big.nodes = {MakeNode(StraightRoad, 0, 0, Right, 3)};
        const std::vector<std::uint8_t> bigBytes = GroupToBytes(big);

        // There is text but no circuit format, which gives the first message.
        put("text/plain", "hello");
        f.view->OnCommand(ID_EDIT_PASTE);
        // The data has the circuit format but too few bytes to read as a group, which gives the
        // damaged-content message.
        put(CircuitMimeType, QByteArray("\x03\x00\x00\x00", 4));
        f.view->OnCommand(ID_EDIT_PASTE);
        // The data is a valid group, but it is wider than the grid.
        put(CircuitMimeType, QByteArray(reinterpret_cast<const char*>(bigBytes.data()),
                                        static_cast<qsizetype>(bigBytes.size())));
        f.view->OnCommand(ID_EDIT_PASTE);
        QVERIFY(!f.view->IsPasting());
        // Each of the three attempts is refused with its own message, in order, and none starts a
        // paste.
        QCOMPARE(shell.messages.size(), std::size_t(3));
        QVERIFY(shell.messages[0].startsWith(QStringLiteral("Le Presse-papiers ne contient pas")));
        QVERIFY(shell.messages[1].startsWith(QStringLiteral("Le contenu du Presse-papiers est endommagé")));
        QCOMPARE(shell.messages[2], QStringLiteral("Le groupe à coller est plus grand que la grille."));
        QVERIFY(f.doc.m_nodes.empty());
    }
};

static RegisterViewTest<ClipboardTest> registerClipboardTest;

#include "ClipboardTest.moc"
