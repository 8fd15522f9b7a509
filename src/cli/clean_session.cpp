#include "clean_session.h"
#include "console_setup.h"

#include "fs/format_bytes.h"
#include "fs/path_text.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <iostream>
#include <string>

namespace quenra::cli {

CleanSession::CleanSession(QStringList args, bool json) : m_args(std::move(args)), m_json(json) {
    m_dryRun = m_args.removeAll(QStringLiteral("--dry-run")) > 0;
    m_yes = m_args.removeAll(QStringLiteral("--yes")) > 0;
    const bool skip = m_args.removeAll(QStringLiteral("--skip-active")) > 0;
    const bool noSkip = m_args.removeAll(QStringLiteral("--no-skip-active")) > 0;
    if (skip && noSkip)
        throw CliError{2, QStringLiteral("--skip-active and --no-skip-active exclude each other")};
    if (m_dryRun && m_yes)
        throw CliError{2, QStringLiteral("--dry-run and --yes exclude each other")};
    m_skipActive = !noSkip;
    // Nobody to ask and no --yes: show what would go, delete nothing.
    if (!m_yes && !ConsoleSetup::stdinIsTerminal())
        m_dryRun = true;

    m_db = std::make_unique<DatabaseService>();
    // A dry run writes nothing, not even a first data file.
    const QString error = m_dryRun ? m_db->openReadOnly() : m_db->init();
    if (!error.isEmpty())
        throw CliError{1, error};
    if (!m_dryRun && !m_db->savingBlocked().isEmpty())
        throw CliError{1, m_db->savingBlocked()};
    m_hub = std::make_unique<AppProvider>(m_db.get());
}

bool CleanSession::takeFlag(const QString &name) {
    return m_args.removeAll(name) > 0;
}

void CleanSession::refuseUnknownOptions() const {
    for (const QString &arg : m_args) {
        if (arg.startsWith(QLatin1String("--")))
            throw CliError{2, QStringLiteral("unknown option: %1").arg(arg)};
    }
}

void CleanSession::waitUntil(const std::function<bool()> &ready) {
    if (ready())
        return;
    QEventLoop loop;
    const auto connection = QObject::connect(m_hub.get(), &AppProvider::changed, &loop, [&] {
        if (ready())
            loop.quit();
    });
    // Futures finish without a notification; look at them between events too.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready())
            loop.quit();
    });
    poll.start(50);
    loop.exec();
    QObject::disconnect(connection);
}

void CleanSession::printPlan(const QList<PlannedClean> &plan, bool dryRun) const {
    qint64 total = 0;
    for (const PlannedClean &item : plan) {
        printLine(QStringLiteral("%1  %2  %3  %4")
                      .arg(dryRun ? QStringLiteral("would delete") : QStringLiteral("to delete"))
                      .arg(formatBytes(item.sizeBytes), 10)
                      .arg(item.name, -30)
                      .arg(item.path));
        total += item.sizeBytes;
    }
    for (const QString &path : m_skippedActive)
        printLine(QStringLiteral("skipped (active)  %1").arg(path));
    printLine(QStringLiteral("%1 items, %2").arg(plan.size()).arg(formatBytes(total)));
}

bool CleanSession::approve(const QList<PlannedClean> &plan) {
    if (m_dryRun) {
        if (!m_json)
            printPlan(plan, true);
        return false;
    }
    if (m_yes || plan.isEmpty())
        return true;
    // The question goes where the answer is typed, never into the JSON document.
    if (!m_json) {
        printPlan(plan, false);
    } else {
        for (const PlannedClean &item : plan)
            std::fprintf(stderr, "%s  %s\n", qPrintable(formatBytes(item.sizeBytes)),
                         fs::printable(item.path).toUtf8().constData());
    }
    std::fprintf(stderr, "Delete these %lld items? [y/N] ", static_cast<long long>(plan.size()));
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

int CleanSession::report(const QList<PlannedClean> &plan, const QList<CleanResult> &results) {
    // Every record reaches the data file before the report says it went.
    m_db->flush();
    QCoreApplication::processEvents(); // takes back what the writer put on disk
    const QString unsaved = m_db->unsavedRecordReason();
    qint64 total = 0;
    int failed = 0;
    for (const CleanResult &r : results) {
        total += r.bytesFreed;
        failed += r.error.isEmpty() ? 0 : 1;
    }
    if (m_json) {
        Json planned = Json::array();
        for (const PlannedClean &item : plan)
            planned.push_back(
                {{"name", toStd(item.name)}, {"path", toStd(item.path)}, {"sizeBytes", item.sizeBytes}});
        Json freed = Json::array();
        Json failures = Json::array();
        for (const CleanResult &r : results) {
            if (r.error.isEmpty())
                freed.push_back(
                    {{"name", toStd(r.name)}, {"path", toStd(r.path)}, {"bytesFreed", r.bytesFreed}});
            else
                failures.push_back(
                    {{"name", toStd(r.name)}, {"path", toStd(r.path)}, {"error", toStd(r.error)}});
        }
        Json skipped = Json::array();
        for (const QString &path : m_skippedActive)
            skipped.push_back(toStd(path));
        Json doc = Json::object();
        doc["dryRun"] = m_dryRun;
        doc["planned"] = std::move(planned);
        doc["freed"] = std::move(freed);
        doc["failed"] = std::move(failures);
        doc["skippedActive"] = std::move(skipped);
        doc["totalFreed"] = total;
        printJson(doc);
    } else if (!m_dryRun) {
        for (const CleanResult &r : results) {
            if (r.error.isEmpty())
                printLine(QStringLiteral("freed   %1  %2").arg(formatBytes(r.bytesFreed), 10).arg(r.name));
            else {
                // A message of several lines stays several lines, each escaped on its own.
                const QStringList lines = r.error.split(u'\n');
                printLine(QStringLiteral("failed  %1: %2").arg(r.name, lines.first()));
                for (qsizetype i = 1; i < lines.size(); ++i)
                    printLine(QStringLiteral("        ") + lines[i]);
            }
        }
        printLine(QStringLiteral("Freed %1; %2 failed; %3 active skipped")
                      .arg(formatBytes(total))
                      .arg(failed)
                      .arg(m_skippedActive.size()));
    }
    if (!unsaved.isEmpty()) {
        const QByteArray line = (DatabaseService::unsavedRecordText(unsaved) + u'\n').toUtf8();
        std::fputs(line.constData(), stderr);
    }
    return failed == 0 && unsaved.isEmpty() ? 0 : 1;
}

} // namespace quenra::cli
