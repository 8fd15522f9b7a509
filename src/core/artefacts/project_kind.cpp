/*
 * Builds the table of project kinds once, on first use, and serves it read-only. makeKinds turns
 * string literals into one row per kind through small local helpers, all() keeps the result in a
 * function-local static, and byId searches that same vector. Nothing changes the table afterwards,
 * so references and pointers into it stay valid while the program runs.
 */
#include "artefacts/project_kind.h"

namespace quenra {

namespace {

using C = ArtefactCondition;

// The last field, anywhere, starts false here; a rule that needs it sets it on the returned value,
// as pycache does.
ArtefactRule rule(const char *path, C condition = C::Always, QStringList onlyWith = {}) {
    return {QString::fromLatin1(path), condition, std::move(onlyWith), false};
}

std::vector<ProjectKind> makeKinds() {
    const auto names = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *s : list)
            out << QString::fromLatin1(s);
        return out;
    };
    std::vector<ProjectKind> kinds;
    // The optional arguments come last here, while the braces below follow ProjectKind's field
    // order, where allMarkers stands before the artefacts. A new field must be placed to match
    // that order.
    const auto add = [&](const char *id, const char *label, QStringList markers,
                         std::vector<ArtefactRule> rules, bool allMarkers = false,
                         KindExclusion exclusion = KindExclusion::None) {
        kinds.push_back({QString::fromLatin1(id), QString::fromLatin1(label), std::move(markers), allMarkers,
                         std::move(rules), exclusion});
    };
    add("node", "Node", names({"package.json"}),
        {rule("node_modules"), rule(".next"), rule(".nuxt"), rule(".output"), rule(".svelte-kit"),
         rule(".angular/cache"), rule(".turbo"), rule(".parcel-cache"), rule(".vite")});
    add("rust", "Rust", names({"Cargo.toml"}), {rule("target")});
    add("dotnet", ".NET", names({"*.csproj", "*.fsproj", "*.vbproj"}), {rule("bin"), rule("obj")});
    // Names such as Debug or x64 may also hold sources, so these four count only with build output
    // inside; .vs needs no such proof.
    add("vs", "Visual Studio", names({"*.sln", "*.vcxproj"}),
        {rule(".vs"), rule("x64", C::HoldsBuildOutput), rule("ARM64", C::HoldsBuildOutput),
         rule("Debug", C::HoldsBuildOutput), rule("Release", C::HoldsBuildOutput)});
    ArtefactRule pycache = rule("__pycache__");
    pycache.anywhere = true;
    add("python", "Python", names({"pyproject.toml", "setup.py", "setup.cfg", "requirements.txt", "Pipfile"}),
        {pycache, rule(".pytest_cache"), rule(".mypy_cache"), rule(".ruff_cache"), rule(".tox"), rule(".nox"),
         rule(".venv", C::HoldsPyvenvCfg), rule("venv", C::HoldsPyvenvCfg)});
    add("jupyter", "Jupyter", names({"*.ipynb"}), {rule(".ipynb_checkpoints")});
    add("pixi", "Pixi", names({"pixi.toml"}), {rule(".pixi")});
    add("maven", "Maven", names({"pom.xml"}), {rule("target")});
    add("gradle", "Gradle",
        names({"build.gradle", "build.gradle.kts", "settings.gradle", "settings.gradle.kts"}),
        {rule("build"), rule(".gradle")});
    add("sbt", "SBT", names({"build.sbt"}), {rule("target"), rule("project/target")});
    // "*" fits any folder directly inside the project, so the cache condition alone keeps source
    // folders out: build/ counts once it holds a CMake cache, src/ without one does not.
    add("cmake", "CMake", names({"CMakeLists.txt"}),
        {rule("*", C::HoldsCMakeCache), rule("out/build/*", C::HoldsCMakeCache)});
    // The closing true sets allMarkers: an Assets folder alone does not make a Unity project.
    add("unity", "Unity", names({"Assets/", "ProjectSettings/ProjectVersion.txt"}),
        {rule("Library"), rule("Temp"), rule("Obj"), rule("Logs")}, true);
    add("unreal", "Unreal", names({"*.uproject"}),
        {rule("Intermediate"), rule("Saved"), rule("DerivedDataCache"), rule("Binaries")});
    add("godot", "Godot", names({"project.godot"}), {rule(".godot")});
    add("zig", "Zig", names({"build.zig"}), {rule("zig-cache"), rule(".zig-cache"), rule("zig-out")});
    add("elixir", "Elixir", names({"mix.exs"}), {rule("_build"), rule("deps")});
    // Each folder is tied to its own tool's marker: beside only a stack.yaml, .stack-work counts
    // and dist-newstyle does not.
    add("haskell", "Haskell", names({"stack.yaml", "*.cabal", "cabal.project"}),
        {rule(".stack-work", C::Always, names({"stack.yaml"})),
         rule("dist-newstyle", C::Always, names({"*.cabal", "cabal.project"}))});
    add("swift", "Swift", names({"Package.swift"}), {rule(".build")});
    add("terraform", "Terraform", names({"*.tf"}), {rule(".terraform")});
    // The false only fills allMarkers' place so that the exclusion can be given.
    add("composer", "Composer", names({"composer.json"}), {rule("vendor")}, false,
        KindExclusion::LaravelProjects);
    add("dart", "Dart", names({"pubspec.yaml"}), {rule("build"), rule(".dart_tool")});
    add("elm", "Elm", names({"elm.json"}), {rule("elm-stuff")});
    return kinds;
}

} // namespace

const std::vector<ProjectKind> &ProjectKind::all() {
    static const std::vector<ProjectKind> kinds = makeKinds();
    return kinds;
}

// The match is exact and case-sensitive, and an unknown id gives nullptr, which callers must check
// for.
const ProjectKind *ProjectKind::byId(const QString &id) {
    for (const ProjectKind &kind : all())
        if (kind.id == id)
            return &kind;
    return nullptr;
}

} // namespace quenra
