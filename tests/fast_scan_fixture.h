#pragma once

// A user profile inside a temporary folder, with the environment pointed at it.

#include "store/clean_record.h"
#include "test_support.h"
#include "undeletable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace quenra::test {

// A chat-completions answer whose message content is the given text.
inline QByteArray chatAnswer(const QString &content) {
    Json message = Json::object();
    message["role"] = "assistant";
    message["content"] = toStd(content);
    Json choice = Json::object();
    choice["message"] = std::move(message);
    Json doc = Json::object();
    doc["choices"] = Json::array({std::move(choice)});
    return QByteArray::fromStdString(doc.dump());
}

struct ProfileFixture {
    QTemporaryDir tmp;
    QString root, profile, local, roaming, temp, windows;
    std::vector<std::unique_ptr<UndeletableFile>> locked;

    ProfileFixture() {
        root = tmp.path();
        profile = root + QStringLiteral("/Users/dev");
        local = profile + QStringLiteral("/AppData/Local");
        roaming = profile + QStringLiteral("/AppData/Roaming");
        temp = local + QStringLiteral("/Temp");
        windows = root + QStringLiteral("/Windows");
        for (const QString &dir : {profile, local, roaming, temp, windows})
            makeDir(dir);
        // Spelled as the system spells them: the product appends its own separators.
        qputenv("USERPROFILE", QDir::toNativeSeparators(profile).toUtf8());
        qputenv("LOCALAPPDATA", QDir::toNativeSeparators(local).toUtf8());
        qputenv("APPDATA", QDir::toNativeSeparators(roaming).toUtf8());
        qputenv("TEMP", QDir::toNativeSeparators(temp).toUtf8());
        qputenv("SystemRoot", QDir::toNativeSeparators(windows).toUtf8());
    }
    // Makes a file that cannot be deleted while the fixture lives; false where that is not
    // possible.
    bool lock(const QString &file) {
        locked.push_back(std::make_unique<UndeletableFile>(file));
        return locked.back()->ok();
    }
};

} // namespace quenra::test
