/*
 * Turns an errno value into a message for the user in French or English. A fixed table covers
 * common file, disk and memory errors. Any other value falls back to the system's own text, with
 * the number attached.
 */
#include "model/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace {

struct SystemErrorEntry {
    int err;
    const char* french;
    const char* english;
};

// Searched in order and the first match wins; several codes share one text, such as EBUSY and
// ETXTBSY, or ENXIO and ENODEV.
constexpr SystemErrorEntry SystemErrors[] = {
    {ENOENT, "fichier ou dossier introuvable", "no such file or folder"},
    {EACCES, "permission refusée", "permission denied"},
    {EPERM, "opération non permise", "operation not permitted"},
    {ENOSPC, "le disque est plein", "the disk is full"},
    {EDQUOT, "le quota du disque est dépassé", "the disk quota is exceeded"},
    {EROFS, "système de fichiers en lecture seule", "read-only file system"},
    {EISDIR, "c'est un dossier", "it is a folder"},
    {ENOTDIR, "un élément du chemin n'est pas un dossier", "a part of the path is not a folder"},
    {EMFILE, "trop de fichiers ouverts", "too many open files"},
    {ENFILE, "trop de fichiers ouverts sur le système", "too many open files in the system"},
    {EIO, "erreur d'entrée-sortie", "input/output error"},
    {EFBIG, "le fichier a atteint sa taille maximale", "the file has reached its maximum size"},
    {ENAMETOOLONG, "nom de fichier trop long", "file name too long"},
    {ELOOP, "trop de liens symboliques", "too many symbolic links"},
    {EEXIST, "le fichier existe déjà", "the file already exists"},
    {EBUSY, "le fichier est occupé", "the file is busy"},
    {ETXTBSY, "le fichier est occupé", "the file is busy"},
    {EXDEV, "autre système de fichiers", "on another file system"},
    {EPIPE, "la sortie a été fermée", "the output was closed"},
    {ENOMEM, "mémoire insuffisante", "out of memory"},
    {ENXIO, "périphérique absent", "no such device"},
    {ENODEV, "périphérique absent", "no such device"},
};

} // namespace

// A table hit returns only the short text, with no number.
std::string SystemErrorText(int err, Language language) {
    for (const SystemErrorEntry& e : SystemErrors)
        if (e.err == err)
            return InLanguage(language, e.french, e.english);
    // strerror_r's GNU form returns the text; copied at once, so the call is thread-safe.
    char buffer[256];
    const std::string system = ::strerror_r(err, buffer, sizeof buffer);
    // In English the fallback reads "system error ", then the number, then the system's text in
    // parentheses.
    return InLanguage(language, "erreur du système ", "system error ") + std::to_string(err) +
           " (" + system + ")";
}
