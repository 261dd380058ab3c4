/*
 * Reads the text forms that name node properties, optionally limited to one node type, and the
 * values they take, then applies chosen values to a circuit's nodes. ParsePropertyTarget resolves
 * names against the PropertyNames and NodeTypeNames tables. ParsePropertySweep adds a comma list
 * of values checked against the range. ParsePropertySweeps refuses targets that overlap across
 * texts. ApplyProperties writes the values into node records, and the document overload goes
 * through a full reload of the document's own data.
 */
#include "cli/PropertyOverrides.h"

#include "cli/CliText.h"
#include "model/Doc.h"

#include <charconv>
#include <iterator>

namespace {

// Empty text, trailing characters and out-of-range numbers return false; "-3" parses, and the
// range is left to the caller.
bool ParseInt(std::string_view text, int& value) {
    if (text.empty())
        return false;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return res.ec == std::errc{} && res.ptr == text.data() + text.size();
}

// The names joined by commas, shown in the error so the user sees the valid choices.
std::string KnownProperties() {
    std::string list;
    for (const PropertyName& p : PropertyNames)
        list += (list.empty() ? "" : ", ") + std::string(p.name);
    return list;
}

std::string KnownTypes() {
    std::string list;
    for (const char* t : NodeTypeNames)
        list += (list.empty() ? "" : ", ") + std::string(t);
    return list;
}

} // namespace

const PropertyName* FindProperty(std::string_view name) {
    for (const PropertyName& p : PropertyNames)
        if (name == p.name)
            return &p;
    return nullptr;
}

std::optional<NodeType> FindNodeType(std::string_view name) {
    // The position in NodeTypeNames is the enum value, so the table's order must follow NodeType.
    for (std::size_t i = 0; i < std::size(NodeTypeNames); ++i)
        if (name == NodeTypeNames[i])
            return static_cast<NodeType>(i);
    return std::nullopt;
}

bool ParsePropertyTarget(std::string_view text, PropertyTarget& target, std::string& error,
                         Language language) {
    PropertyTarget t;
    t.label = std::string(text);
    std::string_view prop = text;
    // Only the first dot splits: "roadend.birth" gives the type roadend and the property "birth";
    // with no dot the target covers every type.
    if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
        t.type = FindNodeType(text.substr(0, dot));
        if (!t.type) {
            error = CliText(language, CliMsg::UnknownNodeType, {text.substr(0, dot), KnownTypes()});
            return false;
        }
        prop = text.substr(dot + 1);
    }
    const PropertyName* p = FindProperty(prop);
    if (p == nullptr) {
        error = CliText(language, CliMsg::UnknownProperty, {prop, KnownProperties()});
        return false;
    }
    t.field = p->field;
    // `target` is written only on success, so a failure leaves the caller's value untouched.
    target = std::move(t);
    return true;
}

bool ParsePropertySweep(std::string_view text, PropertySweep& sweep, std::string& error,
                        Language language) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        error = CliText(language, CliMsg::NotPropertyForm, {text});
        return false;
    }
    PropertySweep s;
    if (!ParsePropertyTarget(text.substr(0, eq), s.target, error, language))
        return false;
    // Each entry's index in PropertyNames equals its field, so indexing by field finds the entry
    // just matched.
    const PropertyName& p = PropertyNames[s.target.field];
    std::string_view rest = text.substr(eq + 1);
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        int value = 0;
        // Empty items are refused too: "birth=5," ends with an empty item after the comma and
        // fails.
        if (!ParseInt(item, value) || value < p.min || value > p.max) {
            error = CliText(language, CliMsg::NotIntegerInRange,
                            {s.target.label, item, std::to_string(p.min), std::to_string(p.max)});
            return false;
        }
        s.values.push_back(value);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    sweep = std::move(s);
    return true;
}

bool ParsePropertySweeps(const std::vector<std::string>& texts, std::vector<PropertySweep>& sweeps,
                         std::string& error, Language language) {
    std::vector<PropertySweep> parsed;
    for (const std::string& text : texts) {
        PropertySweep s;
        if (!ParsePropertySweep(text, s, error, language))
            return false;
        // Two targets clash when they share a field and either one covers all types or both name
        // the same type; "turn.red" and "crossroad.red" can go together.
        for (const PropertySweep& other : parsed) {
            const PropertyTarget& a = other.target;
            const PropertyTarget& b = s.target;
            if (a.field == b.field && (!a.type || !b.type || *a.type == *b.type)) {
                error = CliText(language, CliMsg::PropertyGivenTwice, {b.label, a.label});
                return false;
            }
        }
        parsed.push_back(std::move(s));
    }
    sweeps = std::move(parsed);
    return true;
}

// Values are written in list order, so when two cover the same node and field the later one stays.
void ApplyProperties(CircuitData& data, const std::vector<PropertyValue>& values) {
    for (NodeRecord& r : data.nodes)
        for (const PropertyValue& v : values)
            if (v.target.Covers(static_cast<NodeType>(r.type)))
                r.props.Field(v.target.field) = v.value;
}

void ApplyProperties(CDoc& doc, const std::vector<PropertyValue>& values) {
    // Through the document, as every change of a circuit: a reload of its own nodes with the
    // new values, which are in range.
    CircuitData data = doc.ToCircuitData();
    ApplyProperties(data, values);
    std::string error;
    doc.LoadFrom(data, error);
}
