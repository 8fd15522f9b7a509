#include "hub/app_provider.h"
#include "platform/single_instance.h"
#include "quenra_version.h"
#include "screens/home/destination.h"
#include "screens/home/home_screen.h"
#include "store/database_service.h"
#include "theme.h"
#include "window/dalmora_cleaner_app.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

using namespace quenra;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenra"));
    QApplication::setApplicationVersion(QStringLiteral(QUENRA_VERSION));

    // One window per data folder: a second start brings the running one to the front instead.
    // "--open storage --root PATH" reopens a destination at a folder; "--restarted" comes from a
    // copy that started this one with administrator rights and is still ending.
    const QStringList args = QApplication::arguments();
    const auto valueOf = [&args](const QString &option) {
        const qsizetype at = args.indexOf(option);
        return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    };
    const QString dataDir = DatabaseService::defaultDataDir();
    SingleInstance instance(dataDir);
    bool claimed = instance.claim();
    for (int wait = 0; !claimed && args.contains(QStringLiteral("--restarted")) && wait < 50; ++wait) {
        QThread::msleep(200);
        claimed = instance.claim();
    }
    if (!claimed)
        return 0;

    ui::AppTheme::apply(app);

    // The store opens before the first screen is built; a store that cannot be made ends the
    // run with a message rather than a crash.
    DatabaseService db;
    const QString error = db.init(dataDir);
    if (!error.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Quenra"),
                              QStringLiteral("Quenra cannot start.\n\n%1").arg(error));
        return 1;
    }

    AppProvider hub(&db);
    ui::DalmoraCleanerApp window(&hub);
    QObject::connect(&db, &DatabaseService::saveFailed, &window, [&window, &db](const QString &message) {
        // A clean that went but left no record is told as such; its record is kept for the next save.
        const bool record = !db.unsavedRecordReason().isEmpty();
        QMessageBox::warning(&window, QStringLiteral("Quenra"),
                             record ? DatabaseService::unsavedRecordText(message) : message);
    });
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        if (window.isMinimized())
            window.showNormal();
        window.raise();
        window.activateWindow();
    });
    auto *home = new ui::HomeScreen(&hub);
    const QString root = valueOf(QStringLiteral("--root"));
    if (valueOf(QStringLiteral("--open")) == u"storage") {
        if (!root.isEmpty())
            home->setStoragePath(root);
        home->select(int(ui::Destination::storage));
    } else if (valueOf(QStringLiteral("--open")) == u"large-files") {
        home->select(int(ui::Destination::largeFiles));
    }
    window.setContent(home);
    window.prepareAndShow();
    // What can be reclaimed is known from the start, not only after a visit to each screen.
    QTimer::singleShot(0, &hub, [&hub] { hub.measureAtStart(); });
    // A data file that cannot be saved over is told once the window stands; the app runs on.
    if (!db.savingBlocked().isEmpty())
        QTimer::singleShot(0, &window, [&window, &db] {
            QMessageBox::warning(&window, QStringLiteral("Quenra"), db.savingBlocked());
        });
    return app.exec();
}
