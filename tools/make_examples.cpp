// Writes the bundled circuits.
//   make-examples                      the circuits kept in the repository, into its examples/
//   make-examples FOLDER               the same, into FOLDER
//   make-examples --generated FOLDER   the circuits too large to keep, into FOLDER
#include "ExampleCircuits.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>

int main(int argc, char** argv) {
    const bool generated = argc > 1 && std::strcmp(argv[1], "--generated") == 0;
    const int folderArg = generated ? 2 : 1;
    if (generated && argc <= folderArg) {
        std::cerr << "make-examples: --generated needs a folder\n";
        return 2;
    }
    const std::filesystem::path folder =
        argc > folderArg ? argv[folderArg] : TRAFILANE_EXAMPLES_DIR;
    try {
        for (const ExampleCircuit& c : ExampleCircuits()) {
            if (c.committed == generated)
                continue;
            const std::string path = (folder / c.fileName).string();
            std::string error;
            if (!WriteFileAtomically(path, WriteCircuit(c.make()), error)) {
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
