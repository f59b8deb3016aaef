// The README's "Edit the menu" walk against the demo restaurant, through the
// whole application object and the editor's own state classes: a category,
// an item with a price, the item edited with a picture file from disk, a
// modifier group, a category reorder saved. Every request has a scripted answer.
#include <QImage>
#include <QtTest>

#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_menu_edit_form.h"
#include "screens/admin/admin_menu_photos.h"
#include "screens/admin/admin_menu_reorder_state.h"
#include "screens/admin/admin_menu_screen_state.h"
#include "screens/admin/admin_modifiers_state.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

namespace {

QList<qint64> idsOf(const QList<AdminMenuCategory> &categories)
{
    QList<qint64> ids;
    for (const AdminMenuCategory &c : categories)
        ids << c.id;
    return ids;
}

std::optional<AdminMenuItem> itemNamed(const PosAdminController &admin, const QString &name)
{
    for (const AdminMenuCategory &c : admin.categories()) {
        for (const AdminMenuItem &i : c.items) {
            if (i.name == name)
                return i;
        }
    }
    return std::nullopt;
}

} // namespace

class TestMenuEditorDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void managerEditsTheMenu()
    {
        QVERIFY(preferences.renew());
        PosAdminController::resetMenuCacheForTesting();
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        const QString photoPath = pictures.filePath(QStringLiteral("dish.png"));
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QVERIFY(photo.save(photoPath, "PNG"));

        DemoAppRig app;
        QVERIFY(app.start());
        app.enterRegisterAsManager();

        PosAdminController admin(app.root->api(), &app.controller());
        QStringList toasts;
        AdminMenuPhotoNeighbours photos;
        photos.errorToast = [&toasts](QString m) { toasts << m; };
        // The file dialog's answer: the picture on disk, read and scaled as the dialog does.
        photos.pickFromGallery = [photoPath]() -> QCoro::Task<std::optional<PosMemoryFile>> {
            co_return admin_photos::pictureFileFromPath(photoPath);
        };

        // The forms are the real ones; the test types into them like the dialog.
        std::function<void(AdminMenuEditForm &)> fillCategory;
        std::function<QCoro::Task<void>(AdminMenuEditForm &)> fillItem;
        AdminMenuScreenState::Neighbours n;
        n.editCategory = [&](PosAdminController *ctl, bool slotsAllowed, std::optional<AdminMenuCategory> category,
                             QList<AdminMenuTimeSlot> timeSlots,
                             AdminMenuCategorySubmit submit) -> QCoro::Task<std::optional<AdminMenuCategoryEditResult>> {
            AdminMenuEditForm form(ctl, slotsAllowed, category, timeSlots, photos);
            form.setSubmit(std::move(submit));
            fillCategory(form);
            const bool saved = co_await form.submitAsync();
            co_return saved ? form.categoryResult() : std::nullopt;
        };
        n.editItem = [&](PosAdminController *ctl, AdminMenuItemEditRequest request, AdminMenuItemSubmit submit)
            -> QCoro::Task<std::optional<AdminMenuItemEditResult>> {
            AdminMenuEditForm form(ctl, request, photos);
            form.setSubmit(std::move(submit));
            co_await fillItem(form);
            const bool saved = co_await form.submitAsync();
            co_return saved ? form.itemResult() : std::nullopt;
        };
        n.confirm = [](PosConfirmRequest) -> QCoro::Task<bool> { co_return true; };
        n.openReorder = [](PosAdminController *) -> QCoro::Task<void> { co_return; };
        AdminMenuScreenState editor(&admin, n);
        editor.start();
        QTRY_VERIFY(!admin.categories().isEmpty());
        QCOMPARE(editor.view(), QStringLiteral("editor"));
        QVERIFY(editor.canEditCategories() && editor.canManageItems());
        // The README's "tap an item row (or its pencil)" needs the right to edit items.
        QVERIFY(editor.canEditItems() && editor.canToggle() && editor.canOpenReorder());
        const qsizetype categoriesBefore = admin.categories().size();

        // 2. A new category, then an item in it; a comma price is refused first.
        fillCategory = [](AdminMenuEditForm &form) {
            form.setName(QStringLiteral("Soups"));
            form.setDescription(QStringLiteral("Hot bowls"));
        };
        posWait(editor.editCategoryAsync(std::nullopt));
        QCOMPARE(admin.categories().size(), categoriesBefore + 1);
        const AdminMenuCategory soups = admin.categories().last();
        QCOMPARE(soups.name, QStringLiteral("Soups"));

        std::optional<qint64> presetCategory;
        QString priceNote;
        fillItem = [&](AdminMenuEditForm &form) -> QCoro::Task<void> {
            presetCategory = form.categoryId();
            form.setName(QStringLiteral("Tomato soup"));
            form.setPrice(QStringLiteral("12,5"));
            if (!form.save()) {
                priceNote = form.priceNote();
                form.setPrice(QStringLiteral("12.5"));
            }
            co_return;
        };
        posWait(editor.editItemAsync(std::nullopt, soups.id));
        QCOMPARE(presetCategory, std::optional<qint64>(soups.id));
        QVERIFY(priceNote.contains(QStringLiteral("is not an amount yet")));
        std::optional<AdminMenuItem> soup = itemNamed(admin, QStringLiteral("Tomato soup"));
        QVERIFY(soup);
        QCOMPARE(soup->price, 12.5);
        // Whoever sends it, the server refuses a price no menu can mean.
        for (const double refused : {-5.0, 12.345}) {
            PosJsonBody body;
            body.add(QStringLiteral("price"), refused);
            QVERIFY(!posWait(admin.updateMenuItem(soup->id, body)));
        }
        QCOMPARE(itemNamed(admin, QStringLiteral("Tomato soup"))->price, 12.5);

        // 4. A modifier group on the Modifiers page, with two options.
        AdminModifiersState::Neighbours mn;
        mn.edit = [&toasts](std::optional<AdminMenuModifier> group,
                            AdminModifierEditForm::Submit submit) -> QCoro::Task<void> {
            AdminModifierEditForm form(group, [&toasts](QString m) { toasts << m; }, std::move(submit));
            form.setName(QStringLiteral("Bread"));
            form.setRequired(true);
            form.setMinText(QStringLiteral("1"));
            form.setMaxText(QStringLiteral("1"));
            form.setOptionName(0, QStringLiteral("Roll"));
            form.addOption();
            form.setOptionName(1, QStringLiteral("Garlic bread"));
            form.setOptionPrice(1, QStringLiteral("1.5"));
            const bool saved = co_await form.submitAsync();
            if (!saved)
                toasts << form.saveError();
        };
        mn.confirm = [](PosConfirmRequest) -> QCoro::Task<bool> { co_return true; };
        AdminModifiersState modifiers(&admin, mn);
        const qsizetype groupsBefore = admin.modifiers().size();
        posWait(modifiers.editAsync(std::nullopt));
        QCOMPARE(toasts.size(), 0);
        QCOMPARE(modifiers.view(), QStringLiteral("list"));
        QCOMPARE(admin.modifiers().size(), groupsBefore + 1);
        const AdminMenuModifier bread = admin.modifiers().last();
        QCOMPARE(bread.name, QStringLiteral("Bread"));
        QCOMPARE(bread.options.size(), 2);
        PosJsonBody finer;
        finer.add(QStringLiteral("name"), QStringLiteral("Bread"))
            .add(QStringLiteral("options"), QJsonArray{QJsonObject{{"name", "Roll"}, {"price_adjustment", 1.255}}});
        QVERIFY(!posWait(admin.updateModifier(bread.id, finer)));
        QCOMPARE(admin.modifiers().last().options.size(), 2);

        // 3. The item edited: a picture file picked, the new group chosen, a new price.
        QStringList seen; // the form's start price, then its photo button after the pick
        fillItem = [&](AdminMenuEditForm &form) -> QCoro::Task<void> {
            seen << form.price();
            co_await form.pickImage(false);
            seen << (form.hasImage() ? form.photoButtonText() : QString());
            form.toggleModifier(int(bread.id));
            form.setPrice(QStringLiteral("13"));
        };
        const QByteArray itemPath = "/api/v1/pos/admin/menu-items/" + QByteArray::number(soup->id);
        const qsizetype before = app.demo.server().requestsTo("PATCH", itemPath).size();
        posWait(editor.editItemAsync(soup->id, soups.id));
        QCOMPARE(seen, (QStringList{"12.50", "Change photo"}));
        QCOMPARE(toasts.size(), 0);
        const QList<RecordedRequest> sent = app.demo.server().requestsTo("PATCH", itemPath).mid(before);
        // The photo goes as the picked file turned JPEG, multipart (after a JSON write that clears the empty slot list).
        QVERIFY(std::any_of(sent.cbegin(), sent.cend(), [](const RecordedRequest &r) {
            return r.header("content-type").startsWith("multipart/form-data")
                && r.body.contains("name=\"image\"; filename=\"dish.jpg\"") && r.body.contains("JFIF");
        }));
        soup = itemNamed(admin, QStringLiteral("Tomato soup"));
        QCOMPARE(soup->price, 13.0);
        QCOMPARE(soup->modifierIds, QList<qint64>{bread.id});

        // 5. Reorder: Soups first, saved; the reloaded menu holds the order.
        AdminMenuReorderState reorder(&admin);
        reorder.moveCategory(int(reorder.categories().size() - 1), 0);
        QVERIFY(reorder.canSaveCategories());
        QList<qint64> wanted = idsOf(reorder.categories());
        QCOMPARE(wanted.first(), soups.id);
        posWait(reorder.saveCategoriesAsync());
        QVERIFY(!reorder.categoriesChanged());
        posWait(admin.loadMenu());
        QCOMPARE(idsOf(admin.categories()), wanted);
        QCOMPARE(editor.desktopCategories().first().toMap().value("name").toString(), QStringLiteral("Soups"));
        QCOMPARE(editor.error(), QString());

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestMenuEditorDemoRoad)
#include "tst_menu_editor_demo_road.moc"
