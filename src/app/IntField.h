#pragma once

#include <QString>

// Reading a whole number typed into an edit, as the dialogs' data exchange does: the text must be
// an integer, and the integer must lie within the field's range.
enum class IntFieldResult { Ok, NotInteger, OutOfRange };

IntFieldResult ParseIntField(const QString& text, int min, int max, int& value);

// The refusal message for a result other than Ok.
QString IntFieldMessage(IntFieldResult result, int min, int max);
