#include "common/util/file_identity.h"

#include <cstring>

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace {

// The interned text of the last path asked for, and its identity.
strtab_entry *cached_path = nullptr;
strtab_entry *cached_name = nullptr;
strtab_entry *cached_directory = nullptr;

}  // namespace

void file_identity_compute(const char *path, strtab_entry **name, strtab_entry **directory)
{
    const QFileInfo info(QString::fromLocal8Bit(path));
    // Empty for a path ending in a slash, which interns as null.
    *name = strtab_intern(info.fileName().toLocal8Bit().constData(), nullptr);

    const QString absolute = info.absoluteDir().path();
    QString text = QDir::toNativeSeparators(absolute);
    if (!absolute.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    *directory = strtab_intern(text.toLocal8Bit().constData(), nullptr);
}

void file_identity(const char *path, strtab_entry **name, strtab_entry **directory)
{
    if (!cached_path || strcmp(cached_path->text, path) != 0) {
        // The cache now points into the process-wide table: emptying the
        // table must empty the cache too.
        strtab_set_release_hook(file_identity_cache_clear);
        // Null for the empty path, so that it never hits the cache.
        cached_path = strtab_intern(path, nullptr);
        file_identity_compute(path, &cached_name, &cached_directory);
    }
    *name = cached_name;
    *directory = cached_directory;
}

bool file_identity_equal(const char *a, const char *b)
{
    strtab_entry *name_a, *directory_a, *name_b, *directory_b;
    file_identity(a, &name_a, &directory_a);
    file_identity(b, &name_b, &directory_b);
    return name_a == name_b && directory_a == directory_b;
}

void file_identity_cache_clear()
{
    cached_path = nullptr;
    cached_name = nullptr;
    cached_directory = nullptr;
}
