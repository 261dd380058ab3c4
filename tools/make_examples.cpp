// Writes the bundled circuits: make-examples [FOLDER], examples/ of the source tree by default.
#include "ExampleCircuits.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : TRAFILANE_EXAMPLES_DIR;
    try {
        for (const ExampleCircuit& c : MakeExampleCircuits()) {
            const std::string path = (folder / c.fileName).string();
            std::string error;
            if (!WriteFileAtomically(path, WriteCircuit(c.data), error)) {
                std::cerr << "make-examples: " << path << " : " << error << '\n';
                return 1;
            }
            std::cout << path << '\n';
        }
    } catch (const std::exception& e) {
        std::cerr << "make-examples: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
