#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "models/admin_models.h"
#include "widgets/pos_standard_dialogs.h"
#include "models/session.h"
#include "screens/cart/pos_row_model.h"
#include "services/menu_import/menu_spreadsheet_export.h"
#include "services/menu_import/zomato_menu.h"

class PosApi;
class PosController;

enum class MenuImportSource { photo, voice, zomato };
enum class MenuFilePick { camera, photo, pdf };

// How the import page was opened.
struct MenuImportConfig
{
    std::optional<MenuImportSource> initialSource;
    bool aiAssistDefault = true;
    // The bar's title; the hub opens the page without one (its source choice heads the page).
    QString title;
    int resetToken = 0;

    static MenuImportConfig fromName(const QString &name); // "", "zomato", "ai", "import"
};

// The dialogs, pickers and notices of the page; tests answer them with paths.
struct MenuImportPlatform
{
    // An open-file dialog with one type group; the chosen path, or none.
    std::function<QCoro::Task<std::optional<QString>>(QString label, QStringList mimeTypes, QStringList extensions)>
        openFile;
    // The camera: the photographed menu as JPEG, or none.
    std::function<QCoro::Task<std::optional<PosMemoryFile>>()> takePhoto;
    std::function<QCoro::Task<std::optional<MenuFilePick>>()> fileSheet;
    // The spoken menu's CSV, or none.
    std::function<QCoro::Task<std::optional<QByteArray>>()> captureSpokenMenu;
    // The "Review menu item" dialog: the 16 edited texts, or none when cancelled.
    std::function<QCoro::Task<std::optional<QJsonObject>>(QJsonObject row)> editRow;
    // A save-file dialog; the chosen path, or none.
    std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)> saveFile;
    std::function<bool(QUrl)> openUrl;
    // The shared yes/no question: true only when confirmed. Without it nothing is asked.
    std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm;
    std::function<void(QString message, int durationMs)> toast;
    std::function<void()> openMenu;
    std::function<void()> openPos;
    std::function<void()> closeTopDialog;
    std::function<QDate()> today;
    ZomatoHosts zomatoHosts;

    static MenuImportPlatform standard();
};

struct MenuImportTimings
{
    // Every wait of the page (status checks, retry-after) is multiplied by this.
    double scale = 1.0;
    // Told each status check that is set, with its delay before scaling.
    std::function<void(std::chrono::seconds)> onPollScheduled;
};

// The menu import page: capabilities, the chosen source and file, the upload,
// the status checks, the draft review and publishing, and the spreadsheet export.
class AdminMenuImportScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString source READ sourceName NOTIFY changed)
    Q_PROPERTY(QString sourcePanel READ sourcePanel NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool aiAssist READ aiAssist NOTIFY changed)
    Q_PROPERTY(bool aiAvailable READ aiAvailable NOTIFY changed)
    Q_PROPERTY(bool imageImportAvailable READ imageImportAvailable NOTIFY changed)
    Q_PROPERTY(QString aiUnavailableReason READ aiUnavailableReason NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString errorReport READ errorReport NOTIFY changed)
    // Whether the message line offers "Retry": not for rows that only an edit can fix.
    Q_PROPERTY(bool errorRetry READ errorRetry NOTIFY changed)
    // The row a refused save stopped at and the key of its field that needs fixing
    // ("item_name", "category_name", "price"); -1 and "" when none or fixed.
    Q_PROPERTY(int refusedRow READ refusedRow NOTIFY changed)
    Q_PROPERTY(QString refusedField READ refusedField NOTIFY changed)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QString fileSizeText READ fileSizeText NOTIFY changed)
    Q_PROPERTY(bool fileIsSpreadsheet READ fileIsSpreadsheet NOTIFY changed)
    Q_PROPERTY(bool readsWithAi READ readsWithAi NOTIFY changed)
    Q_PROPERTY(QString limitText READ limitText NOTIFY changed)
    Q_PROPERTY(QStringList stepLabels READ stepLabels NOTIFY changed)
    Q_PROPERTY(bool showSteps READ showSteps NOTIFY changed)
    Q_PROPERTY(int currentStep READ currentStep NOTIFY changed)
    Q_PROPERTY(bool reviewing READ reviewing NOTIFY changed)
    Q_PROPERTY(bool terminal READ terminal NOTIFY changed)
    Q_PROPERTY(bool published READ published NOTIFY changed)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
    Q_PROPERTY(QString recordFileName READ recordFileName NOTIFY changed)
    Q_PROPERTY(QString endedTitle READ endedTitle NOTIFY changed)
    Q_PROPERTY(bool showErrorsButton READ showErrorsButton NOTIFY changed)
    Q_PROPERTY(QVariantList resultTiles READ resultTiles NOTIFY changed)
    // What a published import changed, by name, when the server says.
    Q_PROPERTY(QStringList resultChanges READ resultChanges NOTIFY changed)
    // The progress card.
    Q_PROPERTY(bool publishing READ publishing NOTIFY changed)
    Q_PROPERTY(int progressPercent READ progressPercent NOTIFY changed) // -1: none
    // The bar's fill, 0..1 unrounded (37.6 % fills 0.376); -1: none.
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    // The progress card's clock runs per import and phase: "<id>:reading" or "<id>:publishing".
    Q_PROPERTY(QString progressKey READ progressKey NOTIFY changed)
    Q_PROPERTY(int activeRowCount READ activeRowCount NOTIFY changed)
    // What the bar counts as going live: the item rows (not their variants
    // or modifier options), or every active row of a draft without items.
    Q_PROPERTY(int readyCount READ readyCount NOTIFY changed)
    // The review.
    Q_PROPERTY(QVariantList stats READ stats NOTIFY changed)
    Q_PROPERTY(QVariantList categoryChips READ categoryChips NOTIFY changed)
    Q_PROPERTY(QVariantList rowCards READ rowCards NOTIFY changed)
    // The same cards, updated in place so a field being typed in keeps its card.
    Q_PROPERTY(QObject *rowModel READ rowModel CONSTANT)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    // The export switches.
    Q_PROPERTY(QVariantList exportSwitches READ exportSwitches NOTIFY changed)

public:
    AdminMenuImportScreenState(PosController *pos, PosApi *api, MenuImportConfig config = {},
                               MenuImportPlatform platform = MenuImportPlatform::standard(),
                               MenuImportTimings timings = {}, QObject *parent = nullptr);
    ~AdminMenuImportScreenState() override;

    static inline const QString reopenMessage = QStringLiteral("Reopen menu upload to refresh your admin session.");
    static inline const QString busyImportMessage =
        QStringLiteral("Finish or cancel this import before starting another.");

    // Derived phase: loading, sources, outlet, file, reading, review, publishing, live, failed, discarded.
    QString phase() const;
    // What stands in place of the upload panel while no import runs: outlet, file or sources.
    QString sourcePanel() const;
    QString sourceName() const;
    QString title() const { return m_config.title; }
    bool busy() const { return m_busy; }
    bool loaded() const { return m_capabilities.has_value(); }
    bool aiAssist() const { return m_aiAssist; }
    bool readsWithAi() const;
    bool aiAvailable() const;
    bool imageImportAvailable() const;
    QString aiUnavailableReason() const;
    QString error() const { return m_error.value_or(QString()); }
    QString errorReport() const { return m_errorReport.value_or(QString()); }
    bool errorRetry() const { return m_error.has_value() && !m_errorNeedsEdit; }
    int refusedRow() const;
    QString refusedField() const;
    // Whether the person changed the draft's rows on this page (saved or not).
    bool draftEdited() const;
    bool hasFile() const { return m_file.has_value(); }
    QString fileName() const;
    QString fileSizeText() const;
    // Kilobytes with one decimal: "2.0 KB".
    static QString fileSizeText(qint64 bytes);
    bool fileIsSpreadsheet() const;
    QString limitText() const;
    QStringList stepLabels() const;
    bool showSteps() const;
    int currentStep() const;
    QString status() const;
    bool reviewing() const;
    bool terminal() const;
    bool published() const;
    bool hasRecord() const { return m_record.has_value(); }
    QString recordFileName() const;
    QString endedTitle() const;
    bool showErrorsButton() const;
    QVariantList resultTiles() const;
    QStringList resultChanges() const;
    bool publishing() const;
    int progressPercent() const;
    QString progressKey() const;
    // The server's "progress" as a whole percentage 0..100, or -1 when it is no number.
    static int percentOf(const QJsonValue &progress);
    double progressFraction() const;
    static double fractionOf(const QJsonValue &progress);
    int activeRowCount() const;
    int readyCount() const;
    std::optional<qint64> importId() const;
    bool importInProgress() const { return m_record && !terminal(); }
    const QList<QJsonObject> &rows() const { return m_rows; }
    std::optional<QJsonObject> record() const { return m_record; }
    // Seconds until the pending status check, or none.
    std::optional<int> pendingPollSeconds() const;
    int pollFailures() const { return m_pollFailures; }

    QVariantList stats() const;
    QStringList categories() const;
    std::optional<QString> categoryFilterInForce() const;
    QVariantList categoryChips() const;
    QList<int> matchingRows() const;
    QVariantList rowCards() const;
    QObject *rowModel() { return &m_rowModel; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    Q_INVOKABLE void setCategoryFilter(const QVariant &category); // undefined/null: all

    QVariantList exportSwitches() const;
    Q_INVOKABLE void setExportSwitch(const QString &key, bool on);
    const MenuExportOptions &exportOptions() const { return m_exportOptions; }

    // Entry points of the view; each catches what it starts.
    Q_INVOKABLE void load();
    Q_INVOKABLE void applySource(const QString &source);
    Q_INVOKABLE void pickFile();
    Q_INVOKABLE void takePhoto();
    Q_INVOKABLE void upload();
    Q_INVOKABLE void clearFile();
    Q_INVOKABLE void setAiAssist(bool on);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void fetchZomato(const QString &text);
    Q_INVOKABLE void backToSources();
    // Opens the partner app's store page; the outlet panel's own message when that fails, else "".
    Q_INVOKABLE QString openPartnerApp();
    Q_INVOKABLE void setRowValue(int index, const QString &key, const QString &text);
    Q_INVOKABLE void toggleRemoved(int index);
    Q_INVOKABLE void editRow(int index);
    Q_INVOKABLE void rowImage(int index);
    Q_INVOKABLE void saveDraft();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelImport();
    Q_INVOKABLE void viewErrors();
    Q_INVOKABLE void exportMenu(const QString &format);
    Q_INVOKABLE void downloadTemplate();
    Q_INVOKABLE void openMenu();
    Q_INVOKABLE void openPos();
    Q_INVOKABLE void startOver();
    // The handheld tab raises its counter each time the tab is selected.
    Q_INVOKABLE void setResetToken(int token);
    // The page is gone: nothing changes after this.
    Q_INVOKABLE void dispose();

    // The operations as tasks, for tests and for the entry points above.
    QCoro::Task<void> loadTask();
    QCoro::Task<void> pickTask(bool camera, bool gallery);
    QCoro::Task<void> applySourceTask(MenuImportSource source);
    QCoro::Task<void> submitPreparedTask(QByteArray csv);
    QCoro::Task<void> fetchZomatoTask(QString text);
    QCoro::Task<void> uploadTask();
    QCoro::Task<void> pollTask();
    QCoro::Task<void> saveTask(bool confirm);
    QCoro::Task<void> cancelTask();
    QCoro::Task<void> errorsTask();
    QCoro::Task<void> editTask(int index);
    QCoro::Task<void> imageTask(int index);
    QCoro::Task<void> exportTask(QString format, MenuExportOptions options, bool sampleTemplate);

    // "menu-export-<restaurant>-<branch>-<date>.<format>", or the template's name.
    static QString exportFileName(const QString &restaurant, const QString &branch, const QDate &date,
                                  const QString &format, bool sampleTemplate);
    static QString slug(const QString &name);
    static QList<MenuSheetRow> templateRows();
    // Writes through a save dialog; the path, or none when cancelled.
    QCoro::Task<std::optional<QString>> saveMenuExport(QByteArray bytes, QString suggestedName, QString mimeType);

    // The first row that is not removed and lacks a name, a category or a price of 0 or more; -1 when none.
    int firstInvalidRow() const;
    // The key of the row's first field that stops saving, or "" when the row may be saved.
    QString invalidField(int row) const;

signals:
    void changed();
    // Retry after a refused save: the view shows this row and puts the cursor in it.
    void rowToFix(int row);

private:
    PosController *controller() const;
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> body);
    void start(QCoro::Task<void> task);
    PosSession session() const;
    // The admin session and the import's id; throws without either.
    std::pair<PosSession, qint64> importContext() const;
    QJsonArray rowsArray() const;
    QCoro::Task<void> uploadSelected();
    void accept(const QJsonObject &record);
    void schedulePoll(std::chrono::seconds delay);
    void cancelPoll();
    qint64 uploadLimitBytes() const;
    void markEdited();
    bool shown() const { return !m_disposed; }

    QPointer<PosController> m_pos;
    PosApi *m_api = nullptr;
    MenuImportConfig m_config;
    MenuImportPlatform m_platform;
    MenuImportTimings m_timings;

    std::optional<QJsonObject> m_capabilities;
    std::optional<QJsonObject> m_record;
    QList<QJsonObject> m_rows;
    QTimer m_pollTimer;
    std::optional<int> m_pollSeconds;
    bool m_busy = false;
    bool m_polling = false;
    // The dictation card leaves the page usable; a second Voice tap meanwhile is ignored.
    bool m_dictating = false;
    int m_pollFailures = 0;
    bool m_aiAssist = true;
    // The import this page uploaded, and whether it asked for reading with AI.
    std::optional<std::pair<qint64, bool>> m_uploadedAi;
    std::optional<QString> m_error;
    std::optional<QString> m_errorReport;
    bool m_errorNeedsEdit = false;
    int m_refusedRow = -1;
    std::optional<qint64> m_editedImport;
    std::optional<PosMemoryFile> m_file;
    qint64 m_fileBytes = 0;
    std::optional<MenuImportSource> m_source;
    int m_resetSeen = 0;
    std::optional<PosSession> m_adminSession;
    bool m_disposed = false;

    std::optional<QString> m_categoryFilter;
    QString m_searchText;
    MenuExportOptions m_exportOptions;
    PosRowModel m_rowModel{{QStringLiteral("row"), QStringLiteral("name"), QStringLiteral("price"),
                            QStringLiteral("category"), QStringLiteral("type"), QStringLiteral("available"),
                            QStringLiteral("imageUrl"), QStringLiteral("removed"), QStringLiteral("detail")}};
};

// Where the page's file dialogs start: the documents folder, else downloads, else home.
QString menuFileDialogFolder();

// Opens the import page as a full page over the window (the "ai-menu" route);
// completes when it has closed.
QCoro::Task<void> openMenuImportPage(PosController *pos, PosApi *api, MenuImportConfig config);
// The same from the empty menu's setup; the register reloads its menu afterwards
// while the caller is still there.
QCoro::Task<void> openMenuImportForSetup(QPointer<PosController> pos, MenuImportConfig config,
                                         QPointer<QObject> caller);

// The import page's entries for QML ("MenuImportOpeners").
class MenuImportOpeners : public QObject
{
    Q_OBJECT

public:
    static MenuImportOpeners *instance();
    // A state for the handheld tab's embedded page; the caller's item owns it.
    Q_INVOKABLE QObject *embeddedState(QObject *controller);

private:
    using QObject::QObject;
};

void registerMenuImportQmlTypes(const char *uri);
