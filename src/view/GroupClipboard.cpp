/*
 * Moves a node group between the program and the system clipboard as the bytes GroupToBytes makes,
 * stored under CircuitMimeType. PutGroupOnClipboard serialises the group and hands the data to the
 * clipboard. TakeGroupFromClipboard checks the format, parses the bytes with GroupFromBytes and
 * turns each failure into a translated status message.
 */
#include "view/GroupClipboard.h"

#include "view/ViewLanguage.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <span>

void PutGroupOnClipboard(const NodeGroup& group) {
    const std::vector<std::uint8_t> bytes = GroupToBytes(group);
    // Qt's clipboard takes ownership of the QMimeData given to setMimeData, so it is not deleted
    // here.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(CircuitMimeType),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool TakeGroupFromClipboard(NodeGroup& group, QString& message) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // No data at all, or data in any other format, gives the same not-found message.
    if (mime == nullptr || !mime->hasFormat(QString::fromLatin1(CircuitMimeType))) {
        message = QCoreApplication::translate(
            "CGraphView", "Le Presse-papiers ne contient pas d'éléments de circuit.");
        return false;
    }
    const QByteArray data = mime->data(QString::fromLatin1(CircuitMimeType));
    std::string error;
    // The bytes are read in place from the QByteArray; `error` carries GroupFromBytes's reason
    // into the message.
    if (!GroupFromBytes(std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                  static_cast<std::size_t>(data.size())),
                        group, error, ViewLanguage())) {
        message = QCoreApplication::translate("CGraphView",
                                              "Le contenu du Presse-papiers est endommagé (%1).")
                      .arg(QString::fromStdString(error));
        return false;
    }
    return true;
}
