/*
 * Merges node properties for the Properties window and writes them back. MergeSelection starts
 * from the first node that is not Unselected and sets to MixedValue every field in which a later
 * selected node differs. ApplyToSelection passes the values to the document, whose keep value
 * equals MixedValue, so empty fields stay untouched. ApplyToDefaults skips MixedValue fields.
 */
#include "app/PropValues.h"

#include "model/Doc.h"

namespace PropValues {

NodeProps MergeSelection(const CDoc* doc, const NodeProps& defaults, bool& anySelected) {
    NodeProps values = defaults;
    anySelected = false;
    if (doc == nullptr)
        return values;
    for (const auto& node : doc->m_nodes) {
        if (node->m_state == Unselected)
            continue;
        if (!anySelected) {
            values = node->m_props;
            anySelected = true;
            continue;
        }
        for (int f = 0; f < NodeProps::FieldCount; ++f)
            if (values.Field(f) != node->m_props.Field(f))
                values.Field(f) = MixedValue;
    }
    return values;
}

bool ApplyToSelection(const NodeProps& values, CDoc* doc) {
    static_assert(MixedValue == CDoc::KeepValue);
    return doc != nullptr && doc->SetSelectionProps(values);
}

void ApplyToDefaults(const NodeProps& values, NodeProps& defaults) {
    for (int f = 0; f < NodeProps::FieldCount; ++f)
        if (values.Field(f) != MixedValue)
            defaults.Field(f) = values.Field(f);
}

} // namespace PropValues
