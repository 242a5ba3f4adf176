// Build tool: records what Qt answers about locales and translations, for
// vlm_add's Qt-free translation choice (translation_choice.h).
//
//   vlm_locale_facts OUTPUT QM_FILE...
//
// Writes to OUTPUT the locale names that Qt derives from the plain values
// of the locale variables ("fr", "fr_FR", ...), keeping only values that Qt
// reads back as themselves or as a fixed name, and the size and hash of
// each translation file that Qt's translator loads. Exit status 1 when a
// file does not load or OUTPUT cannot be written.
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QTranslator>
#include <cstdio>

#include "add/translation_choice.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        fputs("usage: vlm_locale_facts OUTPUT QM_FILE...\n", stderr);
        return 1;
    }

    // Every name Qt has data for that it reads back unchanged, and the bare
    // language code of each, mapped to the name Qt makes of it.
    QMap<QByteArray, QByteArray> names;
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale &locale : locales) {
        const QString name = locale.name();
        if (locale.language() == QLocale::C || QLocale(name).name() != name)
            continue;
        names.insert(name.toLatin1(), name.toLatin1());
        const QString language = name.section(QLatin1Char('_'), 0, 0);
        const QString language_name = QLocale(language).name();
        if (QLocale(language).language() == locale.language() && language_name.startsWith(language + u'_'))
            names.insert(language.toLatin1(), language_name.toLatin1());
    }

    // Each distinct name once, NUL-terminated, in one text; the entries hold
    // offsets into it.
    QByteArray text, entries;
    QMap<QByteArray, int> offsets;
    const auto offset = [&](const QByteArray &name) {
        auto it = offsets.constFind(name);
        if (it == offsets.constEnd()) {
            it = offsets.insert(name, static_cast<int>(text.size()));
            text += name + '\0';
        }
        return QByteArray::number(it.value()) + 'u';
    };
    QByteArray text_lines;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        if (it.key().size() >= VLM_LOCALE_NAME_SIZE || it.value().size() >= VLM_LOCALE_NAME_SIZE)
            continue;
        const qsizetype before = text.size();
        const QByteArray key = offset(it.key());
        const QByteArray name = offset(it.value());
        entries += "    {" + key + ", " + name + "},\n";
        // The names are letters, digits and underscores: written as they are.
        for (qsizetype at = before; at < text.size(); at += qstrlen(text.constData() + at) + 1)
            text_lines += "    \"" + QByteArray(text.constData() + at) + "\\000\"\n";
    }
    QByteArray out = "// Written by vlm_locale_facts from Qt " QT_VERSION_STR ": do not edit.\n";
    out += "const char vlm_locale_name_text[] =\n" + text_lines + "    ;\n";
    out += "const locale_name_entry vlm_locale_names[] = {\n" + entries;
    out += "};\nconst shipped_translation vlm_shipped_translations[] = {\n";
    for (int i = 2; i < argc; ++i) {
        QFile file(QFile::decodeName(argv[i]));
        QTranslator translator;
        if (!file.open(QIODevice::ReadOnly) || !translator.load(file.fileName())) {
            fprintf(stderr, "vlm_locale_facts: %s does not load\n", argv[i]);
            return 1;
        }
        const QByteArray bytes = file.readAll();
        const uint64_t hash = vlm_content_hash(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                               static_cast<size_t>(bytes.size()));
        out += "    {" + QByteArray::number(bytes.size()) + "u, 0x"
               + QByteArray::number(static_cast<qulonglong>(hash), 16) + "ull},\n";
    }
    out += "};\n";

    QFile output(QFile::decodeName(argv[1]));
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(out) != out.size()) {
        fprintf(stderr, "vlm_locale_facts: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
