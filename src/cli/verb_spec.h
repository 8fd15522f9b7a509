#pragma once

// What a verb accepts and how its help describes it: the parser, the help text and the usage
// errors all read this one description.

#include <QList>
#include <QString>
#include <QStringList>

namespace quenra::cli {

struct OptionSpec {
    QString name;         // "--min-mb", or a short form such as "-0"
    QString value;        // the placeholder of its value ("N"); empty for an option that stands alone
    QString help;         // what it does
    QString defaultValue; // shown as "(default: ...)" when set
};

struct VerbSpec {
    QString name;
    QString summary;
    QString arguments; // "ROOT", "KIND [ID ...]"; empty for none
    QList<OptionSpec> options;
    QString json;      // the JSON document in one line
    QStringList examples;
    // The words that may come first after the verb, each with what follows it ("system ID",
    // "projects ROOT"): clean's kinds. Empty for a verb without such words.
    QStringList kinds = {};
};

// The spec of `clean`, which both quenra-cli and its companion quenra-clean register.
const VerbSpec &cleanSpec();

} // namespace quenra::cli
