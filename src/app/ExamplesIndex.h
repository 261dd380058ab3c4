#pragma once

#include <QString>

#include <vector>

// One bundled circuit as the examples index lists it: a line
//   file | titre | description | English title | English description
// in index.txt of the examples folder. The order of the lines is the order of the menu.
struct ExampleEntry {
    QString fileName;
    QString titleFr;
    QString descriptionFr;
    QString titleEn;
    QString descriptionEn;

    const QString& Title(bool english) const { return english ? titleEn : titleFr; }
    const QString& Description(bool english) const {
        return english ? descriptionEn : descriptionFr;
    }
};

inline constexpr const char* ExamplesIndexName = "index.txt";

// The entries of `folder`'s index whose circuit is there. Blank lines and lines starting with #
// are skipped, and so are lines without five fields and file names that are not plain names in
// the folder (a path, "..", a hidden file): the index never leads outside its folder.
std::vector<ExampleEntry> ReadExamplesIndex(const QString& folder);

// Where the bundled circuits are: the folder set by SetExamplesFolder, else "examples" next to
// the executable (the build tree), else the share folder of the installation, found from the
// executable (bin/../share/trafilane/examples) or, failing that, from the prefix it was built
// for. The first one holding an index wins; empty when there is none.
QString FindExamplesFolder();
// Overrides the search (tests, or a copy of the examples elsewhere); empty restores it.
void SetExamplesFolder(const QString& folder);
