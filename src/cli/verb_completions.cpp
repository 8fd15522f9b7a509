/*
 * Prints a completion script for one of four shells. collectWords gathers verbs, options, kinds
 * and ids into a Words value, and one function per shell turns that into script text, so the
 * scripts follow the verb specs without a list of their own. The ids are fixed in the script when
 * it is printed; the shell does not call the program again while completing. The order of the
 * branches in the generated code matters, since the first match decides.
 */
#include "arg_parser.h"
#include "cli_verb.h"

#include "fastscan/fast_scan_service.h"
#include "system/system_cleaner_service.h"

namespace quenra::cli {

namespace {

// What a shell needs to know of the verbs, read from their specs.
struct Words {
    QStringList verbs;
    QMap<QString, QStringList> options;   // verb -> its options and the common ones
    QMap<QString, QString> summaries;     // verb -> summary
    QMap<QString, QString> argument;      // verb -> its first argument ("ROOT", "KIND [...]")
    // An option that takes a file stands here and in fileValued, so the file case has to be tested
    // first wherever both are used.
    QStringList valued;                   // options that take a value
    QStringList fileValued;               // those whose value is a file (an NTFS image)
    QStringList kinds;                    // clean's kinds
    QMap<QString, QString> kindArgument;  // kind -> "ID", "ROOT" or "NAME"
    QStringList fastScanIds;
    QStringList systemIds;
    // The list that is offered as completions is also the one runCompletions accepts.
    QStringList shells{QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("fish"),
                       QStringLiteral("powershell")};
};

// Fills Words from the registered verbs and the two catalogues. Options are kept per verb, while
// the lists of options that take a value are shared by all verbs: an option name is expected to
// take a value everywhere or nowhere.
Words collectWords() {
    Words w;
    for (const VerbInfo &v : verbs()) {
        const VerbSpec &spec = v.spec;
        w.verbs << spec.name;
        w.summaries[spec.name] = spec.summary;
        // Only the first word counts: "KIND [...]" becomes "KIND", and a verb without arguments
        // gets an empty string.
        w.argument[spec.name] = spec.arguments.section(u' ', 0, 0);
        QStringList names;
        // The verb's own options come before the common ones. The common ones turn up again for
        // each verb, hence the contains() tests below.
        for (const QList<OptionSpec> *list : {&spec.options, &commonOptions()}) {
            for (const OptionSpec &o : *list) {
                names << o.name;
                if (!o.value.isEmpty() && !w.valued.contains(o.name))
                    w.valued << o.name;
                if (o.value == u"SOURCE" && !w.fileValued.contains(o.name))
                    w.fileValued << o.name;
            }
        }
        w.options[spec.name] = names;
        for (const QString &kind : spec.kinds) {
            // The text is split at the first blank: "projects ROOT" gives the kind "projects" with
            // the argument "ROOT". A kind without a second word gets an empty one.
            w.kinds << kind.section(u' ', 0, 0);
            w.kindArgument[kind.section(u' ', 0, 0)] = kind.section(u' ', 1, 1);
        }
    }
    w.verbs.sort();
    for (const CatalogueEntry &e : FastScanService::getCommonPaths() + FastScanService::getMoreDeveloperCaches())
        w.fastScanIds << catalogueId(e.name);
    // Different names can come out as the same id, for example when they differ only in
    // punctuation.
    w.fastScanIds.removeDuplicates();
    for (const CleanTarget &t : SystemCleanerService::buildTargets())
        w.systemIds << systemTargetId(t.id);
    w.systemIds.removeDuplicates();
    return w;
}

// The ids a kind's arguments are chosen from, empty where they are folders or names.
QStringList idsOf(const Words &w, const QString &kind) {
    if (kind == u"fast-scan")
        return w.fastScanIds;
    if (kind == u"system")
        return w.systemIds;
    return {};
}

// Builds the bash function piece by piece. Each piece has its places filled before it is added, so
// words already in the script are not searched for %1 again. The generated code looks at the word
// before the cursor first, then at a leading dash, then at the verb.
QString bashScript(const Words &w) {
    QString s = QStringLiteral("# bash completion for quenra-cli, made by: quenra-cli completions bash\n"
                               "_quenra_cli() {\n"
                               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                               "    local verb=${COMP_WORDS[1]} opts='' arg=''\n"
                               "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
                               "        COMPREPLY=($(compgen -W '%1 --help --version' -- \"$cur\"))\n"
                               "        return\n"
                               "    fi\n"
                               "    case $prev in\n")
                    .arg(w.verbs.join(u' '));
    // This arm must come before the next one: bash takes the first pattern that fits, and these
    // options are in the other list too.
    if (!w.fileValued.isEmpty())
        s += QStringLiteral("        %1) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n").arg(w.fileValued.join(u'|'));
    // After any other option with a value nothing is offered, as the value cannot be known.
    s += QStringLiteral("        %1) return ;;\n    esac\n    case $verb in\n").arg(w.valued.join(u'|'));
    // Only sets variables; they are used further down, once the word under the cursor is known to
    // be an option or an argument.
    for (const QString &verb : w.verbs)
        s += QStringLiteral("        %1) opts='%2'; arg='%3' ;;\n")
                 .arg(verb, w.options.value(verb).join(u' '), w.argument.value(verb));
    // For "quenra-cli clean fa" the word under the cursor has index 2, so the kinds are offered;
    // from index 3 on, the kind at index 2 decides. The dash test comes first, so options are
    // offered at every position after the verb.
    s += QStringLiteral("    esac\n"
                        "    if [[ $cur == -* ]]; then\n"
                        "        COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
                        "        return\n"
                        "    fi\n"
                        "    case $verb in\n"
                        "        help) COMPREPLY=($(compgen -W '%1' -- \"$cur\")); return ;;\n"
                        "        completions) COMPREPLY=($(compgen -W '%2' -- \"$cur\")); return ;;\n"
                        "        clean)\n"
                        "            if [[ $COMP_CWORD -eq 2 ]]; then\n"
                        "                COMPREPLY=($(compgen -W '%3' -- \"$cur\"))\n"
                        "                return\n"
                        "            fi\n"
                        "            case ${COMP_WORDS[2]} in\n")
             .arg(w.verbs.join(u' '), w.shells.join(u' '), w.kinds.join(u' '));
    // A kind with neither ids nor a ROOT argument gets no arm, so nothing is offered for it.
    for (const QString &kind : w.kinds) {
        const QStringList ids = idsOf(w, kind);
        if (!ids.isEmpty())
            s += QStringLiteral("                %1) COMPREPLY=($(compgen -W '%2' -- \"$cur\")) ;;\n").arg(kind, ids.join(u' '));
        else if (w.kindArgument.value(kind) == u"ROOT")
            s += QStringLiteral("                %1) COMPREPLY=($(compgen -d -- \"$cur\")) ;;\n").arg(kind);
    }
    // The return keeps clean out of the general test below, which goes by the verb's first
    // argument only.
    s += QStringLiteral("            esac\n"
                        "            return ;;\n"
                        "    esac\n"
                        "    if [[ $arg == ROOT ]]; then\n"
                        "        COMPREPLY=($(compgen -d -- \"$cur\"))\n"
                        "    elif [[ $arg == SOURCE ]]; then\n"
                        "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                        "    fi\n"
                        "}\n"
                        "complete -o filenames -F _quenra_cli quenra-cli\n");
    return s;
}

// The #compdef tag has to be the first line for zsh to pick the file up, and bashcompinit has to
// run before the bash part, which ends in a call of complete.
QString zshScript(const Words &w) {
    // zsh reads the bash script through its bash completion layer, so that both offer the same.
    return QStringLiteral("#compdef quenra-cli\n"
                          "# zsh completion for quenra-cli, made by: quenra-cli completions zsh\n"
                          "autoload -U +X bashcompinit && bashcompinit\n") +
           bashScript(w);
}

// Puts a text in fish single quotes, where only the backslash and the quote need escaping.
// Backslashes are doubled first; the other way round, those added for the quotes would be doubled
// too. "it's" becomes 'it\'s'.
QString fishQuoted(const QString &text) {
    return u'\'' + QString(text).replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'")) + u'\'';
}

// Writes one complete line per fact, each with the condition under which it holds. The first line
// turns file names off for the whole command, so places that take files or folders have to ask for
// them again.
QString fishScript(const Words &w) {
    QString s = QStringLiteral("# fish completion for quenra-cli, made by: quenra-cli completions fish\n"
                               "complete -c quenra-cli -f\n"
                               "complete -c quenra-cli -n __fish_use_subcommand -l help -s h -d 'print the help'\n"
                               "complete -c quenra-cli -n __fish_use_subcommand -l version -s V -d 'print the version'\n");
    for (const QString &verb : w.verbs)
        s += QStringLiteral("complete -c quenra-cli -n __fish_use_subcommand -a %1 -d %2\n")
                 .arg(verb, fishQuoted(w.summaries.value(verb)));
    for (const QString &verb : w.verbs) {
        // The single quotes are part of the text: fish has to receive the condition as one word.
        const QString when = QStringLiteral("'__fish_seen_subcommand_from %1'").arg(verb);
        for (const QString &option : w.options.value(verb)) {
            // fish wants names without their dashes: "--json" becomes "-l json", and a name with a
            // single dash is passed with -o.
            const bool longForm = option.startsWith(QLatin1String("--"));
            const QString flag = longForm ? QStringLiteral("-l ") + option.mid(2) : QStringLiteral("-o ") + option.mid(1);
            QString line = QStringLiteral("complete -c quenra-cli -n %1 %2").arg(when, flag);
            // -r -F asks for a value and allows file names; -x asks for a value and offers none.
            if (w.fileValued.contains(option))
                line += QStringLiteral(" -r -F");
            else if (w.valued.contains(option))
                line += QStringLiteral(" -x");
            s += line + u'\n';
        }
        const QString arg = w.argument.value(verb);
        if (arg == u"ROOT")
            s += QStringLiteral("complete -c quenra-cli -n %1 -a '(__fish_complete_directories)'\n").arg(when);
        else if (arg == u"SOURCE")
            s += QStringLiteral("complete -c quenra-cli -n %1 -F\n").arg(when);
    }
    s += QStringLiteral("complete -c quenra-cli -n '__fish_seen_subcommand_from help' -a %1\n")
             .arg(fishQuoted(w.verbs.join(u' ')));
    s += QStringLiteral("complete -c quenra-cli -n '__fish_seen_subcommand_from completions' -a %1\n")
             .arg(fishQuoted(w.shells.join(u' ')));
    // Kinds are offered until one of them is on the line. The test is true for any of the words
    // listed, so a single condition covers them all.
    const QString noKind = QStringLiteral("'__fish_seen_subcommand_from clean; and not __fish_seen_subcommand_from %1'")
                               .arg(w.kinds.join(u' '));
    s += QStringLiteral("complete -c quenra-cli -n %1 -a %2\n").arg(noKind, fishQuoted(w.kinds.join(u' ')));
    // Both words must have been seen, as a kind such as "system" means something only after clean.
    for (const QString &kind : w.kinds) {
        const QString when = QStringLiteral("'__fish_seen_subcommand_from clean; and __fish_seen_subcommand_from %1'").arg(kind);
        const QStringList ids = idsOf(w, kind);
        if (!ids.isEmpty())
            s += QStringLiteral("complete -c quenra-cli -n %1 -a %2\n").arg(when, fishQuoted(ids.join(u' ')));
        else if (w.kindArgument.value(kind) == u"ROOT")
            s += QStringLiteral("complete -c quenra-cli -n %1 -a '(__fish_complete_directories)'\n").arg(when);
    }
    return s;
}

// Makes a PowerShell array of single-quoted strings, in which a quote is written twice: it's
// becomes 'it''s'. An empty list gives @(), which is still a valid array.
QString psList(const QStringList &words) {
    QStringList quoted;
    for (const QString &word : words)
        quoted << u'\'' + QString(word).replace(u'\'', QStringLiteral("''")) + u'\'';
    return QStringLiteral("@(") + quoted.join(QStringLiteral(", ")) + u')';
}

// Builds a script block with two lookup tables, options by verb and ids by kind, followed by a
// chain of tests that picks the candidates.
QString powershellScript(const Words &w) {
    QString s = QStringLiteral("# PowerShell completion for quenra-cli, made by: quenra-cli completions powershell\n"
                               "# Load it from your profile: . <path>\\quenra-cli-completion.ps1\n"
                               "Register-ArgumentCompleter -Native -CommandName 'quenra-cli', 'quenra-cli.exe' -ScriptBlock {\n"
                               "    param($wordToComplete, $commandAst, $cursorPosition)\n"
                               "    $verbs = %1\n"
                               "    $options = @{\n")
                    .arg(psList(w.verbs));
    for (const QString &verb : w.verbs)
        s += QStringLiteral("        '%1' = %2\n").arg(verb, psList(w.options.value(verb)));
    s += QStringLiteral("    }\n    $ids = @{\n");
    // Kinds without ids stay out of the table, so ContainsKey fails for them and the script ends
    // in its return.
    for (const QString &kind : w.kinds)
        if (!idsOf(w, kind).isEmpty())
            s += QStringLiteral("        '%1' = %2\n").arg(kind, psList(idsOf(w, kind)));
    // Word 0 is the program. For "quenra-cli cl" there are two words and the position is 1, so
    // verbs are offered; for "quenra-cli clean " with a blank after it there are still two words,
    // but the position is 2 and the kinds are offered.
    s += QStringLiteral("    }\n"
                        "    $words = @($commandAst.CommandElements | Where-Object { $_.Extent.EndOffset -le $cursorPosition } |\n"
                        "        ForEach-Object { $_.Extent.Text })\n"
                        "    # The word under the cursor is the last of them, or a new one after a blank.\n"
                        "    $position = if ($wordToComplete -eq '') { $words.Count } else { $words.Count - 1 }\n"
                        "    $verb = if ($words.Count -gt 1) { $words[1] } else { '' }\n"
                        "    $candidates = @()\n"
                        "    if ($position -le 1) { $candidates = $verbs + @('--help', '--version') }\n"
                        "    elseif ($wordToComplete -like '-*') { $candidates = $options[$verb] }\n"
                        "    elseif ($verb -eq 'help') { $candidates = $verbs }\n"
                        "    elseif ($verb -eq 'completions') { $candidates = %1 }\n"
                        "    elseif ($verb -eq 'clean' -and $position -eq 2) { $candidates = %2 }\n"
                        "    elseif ($verb -eq 'clean' -and $ids.ContainsKey($words[2])) { $candidates = $ids[$words[2]] }\n"
                        "    else { return }  # folders and files: PowerShell's own completion\n"
                        "    $candidates | Where-Object { $_ -like \"$wordToComplete*\" } | ForEach-Object {\n"
                        "        [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)\n"
                        "    }\n"
                        "}\n")
             .arg(psList(w.shells), psList(w.kinds));
    return s;
}

// Checks the request, then writes the chosen script to standard output and nothing else, so that
// it can be redirected into a file.
int runCompletions(const Invocation &inv) {
    if (inv.json)
        throw CliError{2, QStringLiteral("completions prints a script, not JSON")};
    const Words words = collectWords();
    // The size is tested first, so first() is not called on an empty list.
    if (inv.positional.size() != 1 || !words.shells.contains(inv.positional.first()))
        throw CliError{2, QStringLiteral("expected one shell: %1").arg(words.shells.join(QStringLiteral(", ")))};
    const QString shell = inv.positional.first();
    // The last branch needs no test: the shell is in the list checked above, and only powershell
    // remains.
    const QString script = shell == u"bash"  ? bashScript(words)
                           : shell == u"zsh" ? zshScript(words)
                           : shell == u"fish" ? fishScript(words)
                                              : powershellScript(words);
    const QByteArray bytes = script.toUtf8();
    // Written as UTF-8 bytes with an explicit length; the scripts bring their own line ends.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}

const VerbRegistration reg(
    {QStringLiteral("completions"), QStringLiteral("a completion script for bash, zsh, fish or powershell"),
     QStringLiteral("SHELL"),
     {},
     QStringLiteral("none: the script itself (bash, zsh, fish or powershell)"),
     {QStringLiteral("quenra-cli completions bash > ~/.local/share/bash-completion/completions/quenra-cli"),
      QStringLiteral("quenra-cli completions fish > ~/.config/fish/completions/quenra-cli.fish"),
      QStringLiteral("quenra-cli completions powershell >> $PROFILE")}},
    runCompletions);

} // namespace
} // namespace quenra::cli
