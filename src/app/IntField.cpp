/*
 * Reads an edit's text as a whole number within a range and gives the matching refusal text; value
 * is written only on success, so a refused entry leaves the caller's field as it was.
 */
#include "app/IntField.h"

#include <QCoreApplication>

IntFieldResult ParseIntField(const QString& text, int min, int max, int& value) {
    bool ok = false;
    // Spaces around the number are dropped first, so " 12 " reads as 12, while empty text or "12a"
    // sets ok to false.
    const int parsed = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return IntFieldResult::NotInteger;
    if (parsed < min || parsed > max)
        return IntFieldResult::OutOfRange;
    value = parsed;
    return IntFieldResult::Ok;
}

QString IntFieldMessage(IntFieldResult result, int min, int max) {
    if (result == IntFieldResult::NotInteger)
        return QCoreApplication::translate("Trafilane", "Veuillez entrer un nombre entier.");
    return QCoreApplication::translate("Trafilane",
                                       "Veuillez entrer un nombre entier compris entre %1 et %2.")
        .arg(min)
        .arg(max);
}
