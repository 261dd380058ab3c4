/*
 * Implements the errors and info commands of trafilane-sim. errors loads the circuit through the
 * document, as the editor does, and prints its connection error rectangles. info reads the file
 * alone and prints the circuit as JSON. Both report a load failure on err as one line naming the
 * file and return exit code 2.
 */
#include "cli/CircuitCommands.h"

#include "model/CircuitFile.h"
#include "model/Doc.h"

#include <ostream>

bool LoadCircuit(CDoc& doc, const std::string& path, std::ostream& err, Language language) {
    std::string error;
    if (doc.OnOpenDocument(path, error, language))
        return true;
    // The line reads "trafilane-sim: PATH : " followed by the reason the document gave.
    err << ProgramName << ": " << path << " : " << error << '\n';
    return false;
}

int CommandErrors(const std::string& path, std::ostream& out, std::ostream& err,
                  Language language) {
    CDoc doc;
    if (!LoadCircuit(doc, path, err, language))
        return ExitBadInput;
    // A circuit with no errors prints nothing and still returns 0.
    for (const Rect& r : doc.m_errors)
        out << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\n';
    return ExitOk;
}

int CommandInfo(const std::string& path, std::ostream& out, std::ostream& err, Language language) {
    const CircuitReadResult result = ReadCircuitFile(path, language);
    if (!result.ok) {
        err << ProgramName << ": " << path << " : " << result.error << '\n';
        return ExitBadInput;
    }
    const CircuitData& data = result.data;
    out << "{\"width\":" << data.width << ",\"height\":" << data.height << ",\"nodes\":[";
    for (std::size_t i = 0; i < data.nodes.size(); ++i) {
        const NodeRecord& n = data.nodes[i];
        // Every element but the first is preceded by a comma, here and in props, so the output has
        // no trailing comma.
        out << (i == 0 ? "" : ",") << "{\"type\":" << n.type << ",\"x\":" << n.x
            << ",\"y\":" << n.y << ",\"orientation\":" << n.orientation << ",\"length\":"
            << n.length << ",\"props\":[";
        for (int f = 0; f < NodeProps::FieldCount; ++f)
            out << (f == 0 ? "" : ",") << n.props.Field(f);
        out << "]}";
    }
    out << "]}\n";
    return ExitOk;
}
