/*
 * Carries a clean from its command-line words to its exit status. The constructor takes the shared
 * options out of the arguments and opens the store and the hub; the verb then takes its own
 * options and refuses what is left. approve shows the plan and settles whether to go on, waitUntil
 * keeps Qt events running while work is under way, and report saves the records, prints the
 * outcome and picks the status. m_declined carries a missing yes from approve to report, and
 * m_json keeps the plan out of standard output until report prints the one document.
 */
#include "clean_session.h"
#include "console_setup.h"

#include "fs/format_bytes.h"
#include "fs/nesting.h"
#include "fs/qt_path.h"
#include "fs/safe_delete.h"
#include "fs/path_text.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

namespace quenra::cli {

// Throws CliError, with status 2 for options that exclude each other and 1 for a store that cannot
// be used. The option checks come first, so a usage error opens no data file.
CleanSession::CleanSession(QStringList args, bool json) : m_args(std::move(args)), m_json(json) {
    // removeAll takes out each occurrence, so repeating one of these flags does no harm and
    // refuseUnknownOptions does not meet it later.
    m_dryRun = m_args.removeAll(QStringLiteral("--dry-run")) > 0;
    m_yes = m_args.removeAll(QStringLiteral("--yes")) > 0;
    const bool skip = m_args.removeAll(QStringLiteral("--skip-active")) > 0;
    const bool noSkip = m_args.removeAll(QStringLiteral("--no-skip-active")) > 0;
    if (skip && noSkip)
        throw CliError{2, QStringLiteral("--skip-active and --no-skip-active exclude each other")};
    if (m_dryRun && m_yes)
        throw CliError{2, QStringLiteral("--dry-run and --yes exclude each other")};
    // Skipping is the default; --skip-active only says so aloud.
    m_skipActive = !noSkip;
    // Nobody to ask and no --yes: the plan is shown, nothing deleted, and that is a failure of
    // the clean asked for (a scheduled task must say --yes), not a dry run.
    const bool nobodyToAsk = !m_dryRun && !m_yes && !ConsoleSetup::stdinIsTerminal();
    if (!m_dryRun)
        ConsoleSetup::catchInterrupts();

    m_db = std::make_unique<DatabaseService>();
    // A clean that cannot go writes nothing, not even a first data file.
    const QString error = m_dryRun || nobodyToAsk ? m_db->openReadOnly() : m_db->init();
    if (!error.isEmpty())
        throw CliError{1, error};
    // Checked before anything is deleted, as a clean whose record cannot be saved would leave no
    // history.
    if (!m_dryRun && !nobodyToAsk && !m_db->savingBlocked().isEmpty())
        throw CliError{1, m_db->savingBlocked()};
    // The hub works on the store through a plain pointer. m_db is declared before m_hub, so the
    // hub is destroyed first.
    m_hub = std::make_unique<AppProvider>(m_db.get());
}

bool CleanSession::takeFlag(const QString &name) {
    return m_args.removeAll(name) > 0;
}

std::optional<QString> CleanSession::takeValue(const QString &name) {
    std::optional<QString> value;
    // i moves on only past words that are kept. With x, --kind, node, y, the match at 1 removes
    // two words and y slides into position 1, where the next round reads it.
    for (qsizetype i = 0; i < m_args.size();) {
        const QString arg = m_args.at(i);
        QString given;
        qsizetype taken = 1;
        if (arg == name) {
            if (i + 1 >= m_args.size())
                throw CliError{2, name + QStringLiteral(" needs a value")};
            given = m_args.at(i + 1);
            taken = 2;
        } else if (arg.startsWith(name + u'=')) {
            // Matching the name together with the equals sign keeps --kind from catching
            // --kinds=a. "--kind=" gives an empty value, which still counts as given.
            given = arg.mid(name.size() + 1);
        } else {
            ++i;
            continue;
        }
        if (value)
            throw CliError{2, QStringLiteral("repeated option: %1").arg(name)};
        value = given;
        m_args.remove(i, taken);
    }
    return value;
}

// approve and printPlan read these words, so they are set first. would begins the lines of a dry
// run and to those of a real clean; question holds a %1 that approve fills with the item count.
void CleanSession::setPlanWords(const QString &would, const QString &to, const QString &question,
                                const char *noun) {
    m_would = would;
    m_to = to;
    m_question = question;
    m_noun = noun;
}

// Only a leading double dash is refused; a word such as -x stays in args() for the verb.
void CleanSession::refuseUnknownOptions() const {
    for (const QString &arg : m_args) {
        if (arg.startsWith(QLatin1String("--")))
            throw CliError{2, QStringLiteral("unknown option: %1").arg(arg)};
    }
}

bool CleanSession::interrupted() const {
    return ConsoleSetup::interrupted();
}

// ready is called many times on this thread, so it should be quick and free of side effects. An
// interrupt does not end the wait: only ready does, which lets the item in hand finish.
void CleanSession::waitUntil(const std::function<bool()> &ready, const QString &label) {
    if (ready())
        return;
    const fs::RemoveCounters &live = fs::SafeDelete::liveCounters();
    // The counters may already hold earlier deletions; subtracting these starting values shows
    // only what went during this wait.
    const qint64 entriesAtStart = live.entries.load();
    const qint64 bytesAtStart = live.bytes.load();
    QEventLoop loop;
    const auto connection = QObject::connect(m_hub.get(), &AppProvider::changed, &loop, [&] {
        if (ready())
            loop.quit();
    });
    // Futures finish without a notification; look at them between events too.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready()) {
            loop.quit();
            return;
        }
        if (!label.isEmpty())
            progress(QStringLiteral("deleting %1: %2 entries removed, %3")
                         .arg(label)
                         .arg(live.entries.load() - entriesAtStart)
                         .arg(formatBytes(live.bytes.load() - bytesAtStart)));
    });
    // Every 50 ms, which bounds both how late a finished future is noticed and how often the
    // progress line is redrawn.
    poll.start(50);
    loop.exec();
    QObject::disconnect(connection);
    if (!label.isEmpty())
        endProgress();
}

void CleanSession::printPlan(const QList<PlannedClean> &plan, bool dryRun) const {
    for (const PlannedClean &item : plan) {
        // Width 10 sets the size flush right and -30 the name flush left; longer text is not cut.
        printLine(QStringLiteral("%1  %2  %3  %4")
                      .arg(dryRun ? m_would : m_to)
                      .arg(formatBytes(item.sizeBytes), 10)
                      .arg(item.name, -30)
                      .arg(item.path));
    }
    // Can be less than the sum of the lines above: a folder inside another planned one has its own
    // line but is counted once.
    const qint64 total = plannedTotal(plan);
    for (const QString &path : m_skippedActive)
        printLine(QStringLiteral("skipped (active)  %1").arg(path));
    printLine(QStringLiteral("%1, %2").arg(countOf(plan.size(), m_noun), formatBytes(total)));
}

// The two lists run in step: sizes[i] belongs to paths[i]. A folder of 100 bytes planned together
// with a 40-byte folder inside it comes to 100.
qint64 plannedTotal(const QList<PlannedClean> &plan) {
    QStringList paths;
    QList<qint64> sizes;
    for (const PlannedClean &item : plan) {
        paths << item.path;
        sizes << item.sizeBytes;
    }
    return fs::countedOnce(paths, sizes);
}

QList<PlannedClean> eachFolderOnce(const QList<PlannedClean> &plan) {
    QStringList paths;
    for (const PlannedClean &item : plan)
        paths << item.path;
    // held[i] is the index of the plan entry that holds entry i, negative when there is none. For
    // /a, /a/b, /a with held -1, 0, 0, the second stays because its path differs from its
    // holder's, and the third is dropped.
    const QList<int> held = fs::containers(paths);
    QList<PlannedClean> once;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        // The same folder twice is one deletion; a folder inside another still is listed, as
        // the clean empties it first, but adds nothing to the total.
        if (held[i] >= 0 && plan[held[i]].path.compare(plan[i].path, fs::kPathCase) == 0)
            continue;
        once << plan[i];
    }
    return once;
}

bool CleanSession::approve(const QList<PlannedClean> &plan) {
    // A dry run returns false without setting m_declined, so report does not count it as a
    // failure. With --json the plan is left for report to print.
    if (m_dryRun) {
        if (!m_json)
            printPlan(plan, true);
        return false;
    }
    // An empty plan is approved without a question, since there is nothing to lose.
    if (m_yes || plan.isEmpty())
        return true;
    if (!ConsoleSetup::stdinIsTerminal()) {
        if (!m_json)
            printPlan(plan, false);
        std::fprintf(stderr, "quenra-cli: nothing deleted: pass --yes to clean without asking\n");
        // Makes report return 1, so a script can tell this from a clean that went through.
        m_declined = true;
        return false;
    }
    // The question goes where the answer is typed, never into the JSON document.
    if (!m_json) {
        printPlan(plan, false);
    } else {
        for (const PlannedClean &item : plan)
            std::fprintf(stderr, "%s  %s\n", qPrintable(formatBytes(item.sizeBytes)),
                         fs::printable(item.path).toUtf8().constData());
    }
    std::fprintf(stderr, "%s [y/N] ", qPrintable(m_question.arg(countOf(plan.size(), m_noun))));
    std::fflush(stderr);
    std::string answer;
    // End of input, an interrupt during the question, or another answer all mean no. The match is
    // exact: "yes" passes, "Yes" does not.
    const bool yes = std::getline(std::cin, answer) && !interrupted() &&
                     (answer == "y" || answer == "Y" || answer == "yes");
    if (!yes) {
        std::fprintf(stderr, "quenra-cli: nothing done\n");
        m_declined = true;
    }
    return yes;
}

int CleanSession::report(const QList<PlannedClean> &plan, const QList<CleanResult> &results) {
    // Every record reaches the data file before the report says it went.
    m_db->flush();
    QCoreApplication::processEvents(); // takes back what the writer put on disk
    // Read only after the flush and the events above; asked earlier, it could miss a save that has
    // just failed.
    const QString unsaved = m_db->unsavedRecordReason();
    qint64 total = 0;
    int failed = 0;
    for (const CleanResult &r : results) {
        // Failed items add what they freed before failing, so the total can exceed the sum of the
        // items listed as freed.
        total += r.bytesFreed;
        failed += r.error.isEmpty() ? 0 : 1;
    }
    if (m_json) {
        Json planned = Json::array();
        for (const PlannedClean &item : plan)
            planned.push_back(
                {{"name", jsonText(item.name)}, {"path", jsonText(item.path)}, {"sizeBytes", item.sizeBytes}});
        Json freed = Json::array();
        Json failures = Json::array();
        for (const CleanResult &r : results) {
            if (r.error.isEmpty())
                freed.push_back(
                    {{"name", jsonText(r.name)}, {"path", jsonText(r.path)}, {"bytesFreed", r.bytesFreed}});
            else
                failures.push_back(
                    {{"name", jsonText(r.name)}, {"path", jsonText(r.path)}, {"error", toStd(r.error)}});
        }
        Json skipped = Json::array();
        for (const QString &path : m_skippedActive)
            skipped.push_back(jsonText(path));
        // The document has the same keys whether the clean ran, was declined or was a dry run; in
        // the last two the plan is there to read.
        Json doc = Json::object();
        doc["dryRun"] = m_dryRun;
        doc["declined"] = m_declined;
        doc["planned"] = std::move(planned);
        doc["freed"] = std::move(freed);
        doc["failed"] = std::move(failures);
        doc["skippedActive"] = std::move(skipped);
        doc["totalFreed"] = total;
        printJson(doc);
    } else if (!m_dryRun && !m_declined) {
        for (const CleanResult &r : results) {
            if (r.error.isEmpty())
                printLine(QStringLiteral("freed   %1  %2").arg(formatBytes(r.bytesFreed), 10).arg(r.name));
            else {
                // A message of several lines stays several lines, each escaped on its own.
                const QStringList lines = r.error.split(u'\n');
                // Splitting gives at least one entry even without a line break, so first() has
                // something to return.
                printLine(QStringLiteral("failed  %1: %2").arg(r.name, lines.first()));
                for (qsizetype i = 1; i < lines.size(); ++i)
                    printLine(QStringLiteral("        ") + lines[i]);
            }
        }
        printLine(QStringLiteral("Freed %1 from %2 · %3 failed · %4 active skipped")
                      .arg(formatBytes(total), countOf(results.size() - failed, "item"))
                      .arg(failed)
                      .arg(m_skippedActive.size()));
    }
    if (!unsaved.isEmpty()) {
        // Goes to standard error, so a JSON document on standard output stays whole.
        const QByteArray line = (DatabaseService::unsavedRecordText(unsaved) + u'\n').toUtf8();
        std::fputs(line.constData(), stderr);
    }
    // Comes before the other outcomes: an interrupted clean returns 130 even when items failed or
    // the question was declined. A dry run is left out, as the constructor installs no interrupt
    // handling for it.
    if (interrupted() && !m_dryRun) {
        const qint64 planned = plannedTotal(plan);
        std::fprintf(stderr, "interrupted: freed %s of %s\n", qPrintable(formatBytes(total)),
                     qPrintable(formatBytes(planned)));
        ConsoleSetup::finishInterrupt();
        return 130;
    }
    ConsoleSetup::finishInterrupt();
    if (m_declined)
        return 1;
    // An unsaved record alone makes the status 1, even when each item was deleted.
    return failed == 0 && unsaved.isEmpty() ? 0 : 1;
}

} // namespace quenra::cli
