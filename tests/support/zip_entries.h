#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <zip.h>

// The entries of a zip archive held in memory, read with libzip (which also
// checks the archive's consistency); empty when it is no archive.
struct ZipEntry
{
    QString name;
    int method = -1;
    QByteArray bytes;
};

inline QList<ZipEntry> readZip(const QByteArray &archive)
{
    QList<ZipEntry> entries;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source)
            zip_source_free(source);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        ZipEntry entry{QString::fromUtf8(stat.name), int(stat.comp_method), QByteArray(qsizetype(stat.size), 0)};
        zip_file_t *file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        entries.append(entry);
    }
    zip_close(zip);
    return entries;
}
