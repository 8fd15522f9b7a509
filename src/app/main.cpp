#include "hub/app_provider.h"
#include "screens/home_screen.h"
#include "settings/keychain_secret_store.h"
#include "store/database_service.h"
#include "theme.h"
#include "window/dalmora_cleaner_app.h"

#include <QApplication>
#include <QMessageBox>

using namespace quenra;

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenra"));
    QApplication::setApplicationVersion(QStringLiteral("0.3"));
    ui::AppTheme::apply(app);

    // The store opens before the first screen is built; a store that cannot be made ends the
    // run with a message rather than a crash.
    DatabaseService db;
    const QString error = db.init();
    if (!error.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Quenra"),
                              QStringLiteral("Quenra cannot start.\n\n%1").arg(error));
        return 1;
    }

    KeychainSecretStore secrets;
    AppProvider hub(&db);
    hub.secrets = &secrets;
    ui::DalmoraCleanerApp window(&hub);
    QObject::connect(&db, &DatabaseService::saveFailed, &window, [&window](const QString &message) {
        QMessageBox::warning(&window, QStringLiteral("Quenra"), message);
    });
    window.setContent(new ui::HomeScreen(&hub));
    window.prepareAndShow();
    return app.exec();
}
