/*
 * Describes the clean verb as data: its name, the kinds of target it takes, its options, the shape
 * of its JSON result and sample command lines. Nothing is deleted or parsed here.
 */
#include "verb_spec.h"

namespace quenra::cli {

// run() in cli_main.cpp compares the chosen verb's name with this one. Any other name counts as
// read-only: Ctrl-C is caught for it before it starts, and an interrupted run returns 130.
const VerbSpec &cleanSpec() {
    // Built on the first call, so a static object in another source file can ask for it during
    // start-up, whatever the initialisation order. Values are matched by position, and swapped
    // neighbouring strings would still compile.
    static const VerbSpec spec{
        QStringLiteral("clean"),
        QStringLiteral("deletes what a scan found: fast-scan [ID|NAME ...], system ID ..., projects ROOT, "
                       "laravel ROOT, artefacts ROOT, emulators NAME ... | --all, vdisks [NAME ...]"),
        QStringLiteral("KIND [ID|NAME|ROOT ...]"),
        {
            {QStringLiteral("--dry-run"), {}, QStringLiteral("print what would be deleted, change nothing"), {}},
            {QStringLiteral("--yes"), {}, QStringLiteral("clean without asking"), {}},
            {QStringLiteral("--safe-only"), {}, QStringLiteral("fast-scan: every location rated safe"), {}},
            {QStringLiteral("--all"), {}, QStringLiteral("emulators: every emulator listed"), {}},
            {QStringLiteral("--kind"), QStringLiteral("ID,..."), QStringLiteral("artefacts: only these project kinds"), {}},
            {QStringLiteral("--prune"), QStringLiteral("CATEGORY,..."),
             QStringLiteral("vdisks: Docker data to prune first (build-cache, images, containers, volumes)"), {}},
            {QStringLiteral("--skip-active"), {}, QStringLiteral("pass by projects in active use"), QStringLiteral("on")},
            {QStringLiteral("--no-skip-active"), {}, QStringLiteral("clean projects in active use too"), {}},
        },
        QStringLiteral("{\"dryRun\", \"declined\", \"planned\": [{\"name\", \"path\", \"sizeBytes\"}], \"freed\": "
                       "[{\"name\", \"path\", \"bytesFreed\"}], \"failed\": [{\"name\", \"path\", \"error\"}], "
                       "\"skippedActive\": [path, ...], \"totalFreed\"}"),
        {QStringLiteral("quenra-cli clean fast-scan gradle-cache npm-cache --dry-run"),
         QStringLiteral("quenra-cli clean fast-scan --safe-only --yes --json")},
        {QStringLiteral("fast-scan ID"), QStringLiteral("system ID"), QStringLiteral("projects ROOT"),
         QStringLiteral("laravel ROOT"), QStringLiteral("artefacts ROOT"), QStringLiteral("emulators NAME"),
         QStringLiteral("vdisks NAME")},
    };
    // The reference stays valid after the call because the object is static.
    return spec;
}

} // namespace quenra::cli
