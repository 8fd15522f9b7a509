#include "hub/app_provider.h"
#include "platform/single_instance.h"
#include "quenra_version.h"
#include "screens/home/home_screen.h"
#include "store/database_service.h"
#include "theme.h"
#include "window/dalmora_cleaner_app.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace quenra;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenra"));
    QApplication::setApplicationVersion(QStringLiteral(QUENRA_VERSION));

    // One window per data folder: a second start brings the running one to the front instead.
    const QString dataDir = DatabaseService::defaultDataDir();
    SingleInstance instance(dataDir);
    if (!instance.claim())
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
    QObject::connect(&db, &DatabaseService::saveFailed, &window, [&window](const QString &message) {
        QMessageBox::warning(&window, QStringLiteral("Quenra"), message);
    });
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        if (window.isMinimized())
            window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.setContent(new ui::HomeScreen(&hub));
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
