/*
 * Samples processor, memory and disk use a given number of times and prints the readings. In text
 * mode each sample is printed as soon as it is taken; with JSON the samples are collected and
 * printed as one array at the end. A stop request ends the loop early but still prints the JSON
 * gathered so far, so the output stays a complete document.
 */
#include "cli_verb.h"

#include "hub/app_provider.h"
#include "monitor/system_monitor_service.h"
#include "store/clean_record.h"

#include <QThread>

namespace quenra::cli {

namespace {

Json toJson(const SystemStats &stats) {
    Json sample = Json::object();
    sample["cpuPercent"] = stats.cpuPercent;
    sample["ramTotalMB"] = stats.ramTotalMB;
    sample["ramUsedMB"] = stats.ramUsedMB;
    Json disks = Json::array();
    for (const DiskInfo &disk : stats.disks) {
        Json one = Json::object();
        one["drive"] = toStd(disk.drive);
        one["label"] = toStd(disk.label);
        one["totalGB"] = disk.totalGB;
        one["freeGB"] = disk.freeGB;
        disks.push_back(std::move(one));
    }
    sample["disks"] = std::move(disks);
    return sample;
}

void printSample(const SystemStats &stats) {
    printLine(QStringLiteral("CPU %1%  RAM %2 / %3 MB (%4%)")
                  .arg(stats.cpuPercent, 0, 'f', 1)
                  .arg(stats.ramUsedMB)
                  .arg(stats.ramTotalMB)
                  .arg(stats.ramPercent(), 0, 'f', 1));
    // The label is filled in last, so a percent sign in a volume name cannot be taken for a
    // placeholder.
    for (const DiskInfo &disk : stats.disks)
        printLine(QStringLiteral("  %1  %2 / %3 GB (%4%)  %5 GB free  %6")
                      .arg(disk.drive)
                      .arg(disk.usedGB())
                      .arg(disk.totalGB)
                      .arg(disk.usedPercent(), 0, 'f', 1)
                      .arg(disk.freeGB)
                      .arg(disk.label));
}

int runMonitor(const Invocation &inv) {
    QStringList args = inv.args;
    const QString samplesText = takeOption(args, QStringLiteral("--samples"));
    // takeOption has already removed --samples and its value, so whatever is left was not
    // expected.
    if (!args.isEmpty())
        throw CliError{2, QStringLiteral("unexpected argument: %1").arg(args.first())};
    int samples = 1;
    if (!samplesText.isEmpty()) {
        bool ok = false;
        samples = samplesText.toInt(&ok);
        if (!ok || samples < 1)
            throw CliError{2, QStringLiteral("--samples needs a whole number of at least 1")};
    }
    SystemMonitorService service;
    Json list = Json::array();
    for (int i = 0; i < samples && !stopAsked(); ++i) {
        // Waits before every sample but the first, so 5 samples need 4 waits and a single one
        // needs none. Sleeping in steps of 100 ms lets a stop request end the wait early instead
        // of after the full period.
        for (int waited = 0; i > 0 && waited < AppProvider::kMonitorPeriodMs && !stopAsked(); waited += 100)
            QThread::msleep(100);
        // The wait ends either because the period is over or because a stop was asked; only the
        // first may lead to another sample.
        if (stopAsked())
            break;
        const SystemStats stats = service.getStats();
        if (inv.json)
            list.push_back(toJson(stats));
        else
            printSample(stats);
    }
    if (inv.json)
        printJson(list);
    return 0;
}

// The default "1" here is only help text; the value in use is the initial one of samples in
// runMonitor.
const VerbRegistration reg(
    {QStringLiteral("monitor"), QStringLiteral("processor, memory and disk use, 3 s apart"), {},
     {{QStringLiteral("--samples"), QStringLiteral("N"), QStringLiteral("how many samples to take"), QStringLiteral("1")}},
     QStringLiteral("array of N samples {\"cpuPercent\", \"ramTotalMB\", \"ramUsedMB\", \"disks\": [{\"drive\", \"label\", \"totalGB\", \"freeGB\"}]}"),
     {QStringLiteral("quenra-cli monitor --samples 5 --json")}},
    runMonitor);

} // namespace
} // namespace quenra::cli
