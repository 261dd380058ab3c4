/*
 * Checks that failures are reported as text in the requested language. The first test maps error
 * numbers to French and English phrases. The second drives a document's save and open on a missing
 * folder, a missing file and a folder path, and compares whole messages. The third feeds damaged
 * bytes to the circuit reader and checks how each message begins. Calls that pass no language get
 * French text.
 */
#include "model/SystemErrorText.h"

#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/NodeGroup.h"
#include "model/TempFolder.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(SystemErrorText, TheCausesAUserMeetsAreSaidInTheChosenLanguage) {
    struct Case {
        int err;
        const char* french;
        const char* english;
    };
    const Case cases[] = {
        {ENOENT, "fichier ou dossier introuvable", "no such file or folder"},
        {EACCES, "permission refusée", "permission denied"},
        {ENOSPC, "le disque est plein", "the disk is full"},
        {EROFS, "système de fichiers en lecture seule", "read-only file system"},
        {EISDIR, "c'est un dossier", "it is a folder"},
        {ENOTDIR, "n'est pas un dossier", "is not a folder"},
        {EMFILE, "trop de fichiers ouverts", "too many open files"},
        {EIO, "erreur d'entrée-sortie", "input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        // Only containment is checked, so the text may carry more words around the phrase.
        EXPECT_NE(SystemErrorText(c.err, Language::French).find(c.french), std::string::npos);
        EXPECT_NE(SystemErrorText(c.err, Language::English).find(c.english), std::string::npos);
    }
    // Any other error still names its cause: the number and the system's words.
    const std::string other = SystemErrorText(EPROTO, Language::French);
    EXPECT_NE(other.find(std::to_string(EPROTO)), std::string::npos) << other;
    EXPECT_NE(other.find(std::strerror(EPROTO)), std::string::npos) << other;
}

// Saving where no file can be made, and opening what is missing or is a folder: the messages
// are whole sentences in one language, and name the real cause.
TEST(SystemErrorText, FileMessagesAreInOneLanguage) {
    TempFolder folder;
    // The "none" subfolder is never created, so the file cannot be made and the cause is the
    // missing-file error.
    const std::string intoMissingFolder = (folder.path / "none" / "c.tfl").string();
    const std::string missing = (folder.path / "missing.tfl").string();
    CDoc doc;
    std::string error;
    // With no language argument the message comes back in French, as the expected text shows.
    EXPECT_FALSE(doc.OnSaveDocument(intoMissingFolder, error));
    EXPECT_EQ(error,
              "impossible de créer un fichier dans le dossier : fichier ou dossier introuvable");
    EXPECT_FALSE(doc.OnSaveDocument(intoMissingFolder, error, Language::English));
    EXPECT_EQ(error, "cannot create a file in the folder: no such file or folder");
    // Saving onto the folder path itself gives the bare cause, without the "cannot create" prefix.
    EXPECT_FALSE(doc.OnSaveDocument(folder.path.string(), error, Language::English));
    EXPECT_EQ(error, "it is a folder");

    EXPECT_FALSE(doc.OnOpenDocument(missing, error));
    EXPECT_EQ(error, "fichier ou dossier introuvable");
    EXPECT_FALSE(doc.OnOpenDocument(missing, error, Language::English));
    EXPECT_EQ(error, "no such file or folder");
    // Opening a folder gets its own message rather than a system error phrase.
    EXPECT_FALSE(doc.OnOpenDocument(folder.path.string(), error, Language::English));
    EXPECT_EQ(error, "not a regular file");
}

// What the readers say of damaged bytes: the same facts, offset included, in either language.
TEST(SystemErrorText, DamagedCircuitsAreDescribedInTheChosenLanguage) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* french;
        const char* english;
    };
    const std::vector<Case> cases = {
        {{1, 0}, "fin de fichier inattendue : 4 octets attendus (octet 0)",
         "unexpected end of file: 4 bytes expected (byte 0)"},
        {{0xE9, 3, 0, 0, 20, 0, 0, 0}, "largeur de grille 1001 hors de 0 à 1000 (octet 0)",
         "grid width 1001 outside 0 to 1000 (byte 0)"},
        {{20, 0, 0, 0, 20, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0, 0, 3, 0, 'A', 'B', 'C'},
         "classe inconnue « ABC » (octet 10)", "unknown class \"ABC\" (byte 10)"},
        {{20, 0, 0, 0, 20, 0, 0, 0, 1, 0, 5, 0}, "référence à l'objet d'index 5",
         "reference to the object of index 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        // Position 0 means the message begins with the expected words; anything after them is
        // allowed.
        EXPECT_EQ(ReadCircuit(c.bytes).error.find(c.french), 0u) << ReadCircuit(c.bytes).error;
        const std::string english = ReadCircuit(c.bytes, Language::English).error;
        EXPECT_EQ(english.find(c.english), 0u) << english;
    }
    // A circuit with no element is no group to paste.
    const std::vector<std::uint8_t> empty = WriteCircuit(CircuitData{3, 3, {}});
    NodeGroup group;
    std::string error;
    EXPECT_FALSE(GroupFromBytes(empty, group, error, Language::English));
    EXPECT_EQ(error, "no element");
}

} // namespace
