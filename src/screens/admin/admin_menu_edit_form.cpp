/*
 * Holds the state behind one dialog that edits either a menu category or a menu item, with m_item
 * telling which. A show function creates the form, hands it to a panel and waits for that to
 * close. Meanwhile the setters change fields and notify, the photo coroutines fill m_image, and
 * submitAsync() has save() check the entries and build a result before adminSubmitForm() sends it.
 * The show function returns that result only if the form counts as saved, then deletes the form.
 */
#include "screens/admin/admin_menu_edit_form.h"

#include <QQmlEngine>
#include <QUrl>

#include <cmath>

#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_menu_screen_state.h"
#include "screens/payment/sheet_await.h"
#include "services/pos_user_facing_error.h"
#include "widgets/pos_toast_host.h"

namespace {

QString t(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

QVariantMap optionMap(const AdminMenuPickerOption &option, const QList<qint64> &selected)
{
    return {{QStringLiteral("id"), option.id},
            {QStringLiteral("title"), option.title},
            {QStringLiteral("detail"), option.detail.trimmed().isEmpty() ? QString() : option.detail},
            {QStringLiteral("live"), option.live},
            {QStringLiteral("selected"), selected.contains(option.id)}};
}

} // namespace

AdminMenuEditForm::AdminMenuEditForm(PosAdminController *controller, bool slotsAllowed,
                                     std::optional<AdminMenuCategory> category, QList<AdminMenuTimeSlot> timeSlots,
                                     AdminMenuPhotoNeighbours photos, QObject *parent)
    : QObject(parent), m_controller(controller), m_photos(std::move(photos)), m_item(false),
      m_create(!category.has_value()), m_slotsAllowed(slotsAllowed), m_slots(std::move(timeSlots))
{
    if (category) {
        m_name = category->name;
        m_description = category->description.value_or(QString());
        m_slotIds = category->timeSlotIds;
        m_imageUrl = adminMediaUrl(controller, category->imageUrl);
    }
    // Taken last, so the snapshot holds the fields as loaded; a field filled after this line would
    // already differ from it.
    m_initial = entries();
}

AdminMenuEditForm::AdminMenuEditForm(PosAdminController *controller, const AdminMenuItemEditRequest &request,
                                     AdminMenuPhotoNeighbours photos, QObject *parent)
    : QObject(parent), m_controller(controller), m_photos(std::move(photos)), m_item(true),
      m_create(!request.item.has_value()), m_slotsAllowed(request.slotsAllowed),
      m_modifiersAllowed(request.modifiersAllowed), m_categories(request.categories), m_slots(request.timeSlots),
      m_modifiers(request.modifiers)
{
    m_categoryId = request.presetCategoryId;
    // A first guess: the preset category, else the first in the list. For an existing item the
    // loop below replaces it with the category that holds the item; if none does, the guess stays.
    if (!m_categoryId && !m_categories.isEmpty())
        m_categoryId = m_categories.first().id;
    if (request.item) {
        const AdminMenuItem &item = *request.item;
        m_name = item.name;
        m_originalNameKey = admin_menu::nameKey(item.name);
        m_description = item.description.value_or(QString());
        // With a note about sized prices the price field stays empty. save() goes by the same
        // note: it skips the price checks and puts no price in the result.
        m_sizedNote = admin_menu::sizedPriceNote(item, adminMenuCurrency(controller));
        if (m_sizedNote.isEmpty())
            m_price.set(admin_menu::priceText(item.price));
        m_slotIds = item.timeSlotIds;
        m_modifierIds = item.modifierIds;
        m_imageUrl = adminMediaUrl(controller, item.imageUrl);
        m_itemType = item.itemType;
        m_itemId = item.id;
        for (const AdminMenuCategory &category : m_categories) {
            const bool holds = std::any_of(category.items.cbegin(), category.items.cend(),
                                           [&](const AdminMenuItem &i) { return i.id == item.id; });
            if (holds) {
                m_categoryId = category.id;
                break;
            }
        }
    }
    m_initial = entries();
}

AdminMenuEditForm::~AdminMenuEditForm()
{
    m_open = false;
}

void AdminMenuEditForm::close()
{
    // The object outlives its panel for a while. With m_open false, a picture that arrives late is
    // dropped and submitAsync() refuses to start.
    m_open = false;
}

void AdminMenuEditForm::setName(const QString &text)
{
    if (text != m_name) {
        m_name = text;
        // The warning is also save()'s record that the user was asked about this name, so a new
        // name must clear it to be checked afresh.
        m_sameNameWarning.clear();
        emit changed();
    }
}

void AdminMenuEditForm::setDescription(const QString &text)
{
    if (text != m_description) {
        m_description = text;
        emit changed();
    }
}

void AdminMenuEditForm::setPrice(const QString &text)
{
    // Always notify: a refused edit leaves the field to show the kept text again.
    m_price.edit(text);
    m_priceNote.clear();
    emit changed();
}

QString AdminMenuEditForm::priceNote() const
{
    // A remark on what is being typed goes before the note left by save(); an item with sized
    // prices shows neither.
    if (!m_sizedNote.isEmpty())
        return {};
    const QString typing = m_price.note();
    return typing.isEmpty() ? m_priceNote : typing;
}

QVariantList AdminMenuEditForm::entries() const
{
    // Ids become plain variants so that all entries fit in one list. The picture counts only as
    // present or not, so swapping one new photo for another leaves the list equal.
    const auto ids = [](const QList<qint64> &list) {
        QVariantList out;
        for (const qint64 id : list)
            out << id;
        return out;
    };
    return {m_name, m_description, m_price.text(), m_categoryId ? QVariant(*m_categoryId) : QVariant(),
            ids(m_slotIds), ids(m_modifierIds), m_image.has_value()};
}

void AdminMenuEditForm::askToLeave()
{
    adminAskToLeave(this, unsaved(), [this] { emit leave(); });
}

void AdminMenuEditForm::setCategoryId(int id)
{
    m_categoryId = id >= 0 ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

QVariantList AdminMenuEditForm::categoryChoices() const
{
    QVariantList out;
    for (const AdminMenuCategory &category : m_categories)
        out.append(QVariantMap{{QStringLiteral("id"), category.id}, {QStringLiteral("name"), category.name}});
    return out;
}

QVariantList AdminMenuEditForm::slotOptions() const
{
    QVariantList out;
    for (const AdminMenuTimeSlot &slot : m_slots)
        out.append(optionMap(AdminMenuPickerOption::fromTimeSlot(slot), m_slotIds));
    return out;
}

QVariantList AdminMenuEditForm::modifierOptions() const
{
    QVariantList out;
    for (const AdminMenuModifier &group : m_modifiers)
        out.append(optionMap(AdminMenuPickerOption::fromModifier(group), m_modifierIds));
    return out;
}

QString AdminMenuEditForm::imagePreview() const
{
    if (!m_image)
        return {};
    // A picture without a type is labelled JPEG: the bytes FF D8 FF then give
    // "data:image/jpeg;base64,/9j/".
    const QString type = m_image->mimeType.isEmpty() ? QStringLiteral("image/jpeg") : m_image->mimeType;
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(m_image->bytes.toBase64());
}

QString AdminMenuEditForm::photoButtonText() const
{
    return m_image ? t("adminChangePhoto", "Change photo") : t("adminUpdatePhoto", "Update photo");
}

QVariantList AdminMenuEditForm::styles() const
{
    QVariantList out;
    for (const auto &[id, label] : admin_photos::styles())
        out.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("label"), label}});
    return out;
}

void AdminMenuEditForm::toggleSlot(int id)
{
    m_slotIds = AdminMenuPickerOption::tap(m_slotIds, id);
    emit changed();
}

void AdminMenuEditForm::toggleModifier(int id)
{
    m_modifierIds = AdminMenuPickerOption::tap(m_modifierIds, id);
    emit changed();
}

void AdminMenuEditForm::toast(const QString &message)
{
    if (m_photos.errorToast)
        m_photos.errorToast(message);
}

void AdminMenuEditForm::pickPhoto()
{
    runPosTaskShowingErrors(pickImage(false));
}

void AdminMenuEditForm::takePhoto()
{
    runPosTaskShowingErrors(pickImage(true));
}

void AdminMenuEditForm::generate()
{
    runPosTaskShowingErrors(generateImage());
}

QCoro::Task<void> AdminMenuEditForm::pickImage(bool camera)
{
    if (m_busy)
        co_return;
    QPointer<AdminMenuEditForm> self(this);
    m_busy = true;
    emit changed();
    std::optional<PosMemoryFile> file;
    bool failed = false;
    try {
        auto &source = camera ? m_photos.takePhoto : m_photos.pickFromGallery;
        if (source)
            file = co_await source();
    } catch (...) {
        // Only noted here: toast() reads m_photos, so it has to wait for the check that the form
        // still exists.
        failed = true;
    }
    if (!self || !m_open)
        co_return;
    if (file)
        m_image = std::move(file);
    if (failed)
        toast(camera ? QStringLiteral("Could not open the camera. Check camera permissions and try again.")
                     : t("adminPhotoPickerUnavailable", "Photo picker needs a full app restart."));
    m_busy = false;
    emit changed();
}

QCoro::Task<void> AdminMenuEditForm::generateImage()
{
    if (m_busy)
        co_return;
    QPointer<AdminMenuEditForm> self(this);
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        toast(t("adminEnterName", "Enter a name"));
        co_return;
    }
    if (!m_photos.chooseStyle)
        co_return;
    // The style question can stay open for long, so the form is checked again before its members
    // are read. The name sent is the copy taken above, not one typed since.
    const std::optional<AdminAiImageChoice> choice = co_await m_photos.chooseStyle(name);
    if (!self || !m_open || !choice)
        co_return;
    PosController *pos = m_controller ? m_controller->posController() : nullptr;
    PosApi *api = m_controller ? m_controller->api() : nullptr;
    if (!pos || !api || !pos->session())
        co_return;
    const PosSession session = *pos->session();
    std::optional<QString> categoryName;
    QString keywords = choice->keywords;
    std::optional<QString> itemType;
    // An item is described by its chosen category, and by its type only when it already exists. A
    // category puts its own name in the category's place and passes its keywords through
    // categoryKeywords().
    if (m_item) {
        for (const AdminMenuCategory &category : m_categories) {
            if (m_categoryId && category.id == *m_categoryId) {
                categoryName = category.name;
                break;
            }
        }
        itemType = m_create ? std::nullopt : m_itemType;
    } else {
        categoryName = name;
        keywords = admin_photos::categoryKeywords(name, choice->keywords);
    }
    m_busy = true;
    emit changed();
    QPointer<PosApi> server(api);
    std::optional<PosMemoryFile> file;
    std::exception_ptr failure;
    try {
        file = co_await server->generateMenuItemImage(session, name, m_description.trimmed(), keywords, choice->style,
                                                      categoryName, itemType);
    } catch (...) {
        // Kept past the catch block, because the message may be shown only once the form is known
        // to exist.
        failure = std::current_exception();
    }
    if (!self || !m_open)
        co_return;
    if (file)
        m_image = std::move(file);
    if (failure)
        toast(posUserFacingError(failure));
    m_busy = false;
    emit changed();
}

// Checks the entries and fills m_categoryResult or m_itemResult; sending is left to submitAsync().
// The checks stop at the first problem, for an item in the order name, price, category, same name.
bool AdminMenuEditForm::save()
{
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        toast(t("adminEnterName", "Enter a name"));
        return false;
    }
    if (!m_item) {
        m_categoryResult = AdminMenuCategoryEditResult{name, m_description.trimmed(), m_slotIds, m_image};
        return true;
    }
    // The money fields' rule says why as it is typed; an empty field is no
    // price either. A keystroke refused earlier leaves an amount that stands.
    m_priceNote.clear();
    if (m_sizedNote.isEmpty() && m_price.text().trimmed().isEmpty())
        m_priceNote = admin_menu::priceRefusal(QString(), false);
    else if (m_sizedNote.isEmpty() && !m_price.amount())
        m_priceNote = m_price.note();
    if (!m_priceNote.isEmpty()) {
        emit changed();
        emit priceRefused();
        return false;
    }
    if (m_create && !m_categoryId) {
        toast(t("adminSelectCategory", "Select a category"));
        return false;
    }
    // Two items of one name are easily taken for each other (an import
    // matches by name): the user sees the other one and confirms with a
    // second Save.
    if (m_sameNameWarning.isEmpty() && admin_menu::nameKey(name) != m_originalNameKey) {
        // Reached only when no warning stands and the name's key differs from the loaded item's,
        // so saving an item under its old name asks nothing. The second Save finds the warning set
        // and skips this block.
        if (const auto other = admin_menu::sameNamedItem(m_categories, name, m_itemId)) {
            m_sameNameWarning = PosTranslationStore::text(
                QStringLiteral("adminSameNameWarning"),
                QStringLiteral("\"{name}\" is already an item in {category}. Two items of one name are easily mixed up "
                               "at the register and in a menu import. Change the name to tell them apart, or keep both."),
                {{QStringLiteral("name"), other->first.name}, {QStringLiteral("category"), other->second.name}});
            emit changed();
            return false;
        }
    }
    const std::optional<double> price = m_sizedNote.isEmpty() ? m_price.amount() : std::nullopt;
    m_itemResult = AdminMenuItemEditResult{name, price, m_description.trimmed(), m_slotIds,
                                           m_modifierIds, m_categoryId, m_image};
    return true;
}

QCoro::Task<bool> AdminMenuEditForm::submitAsync()
{
    // save() comes last because it can toast, warn and rewrite the result, none of which may
    // happen while an earlier submit is running or after the form was closed.
    if (m_save.saving || !m_open || !save())
        co_return false;
    // Stays empty when no submit step was set, which adminSubmitForm() treats as saved at once.
    std::function<QCoro::Task<QString>()> send;
    // The lambda holds its own copies of the step and the answer, so edits made while the request
    // runs do not reach it.
    if (m_item && m_submitItem)
        send = [submit = m_submitItem, answer = *m_itemResult]() { return submit(answer); };
    else if (!m_item && m_submitCategory)
        send = [submit = m_submitCategory, answer = *m_categoryResult]() { return submit(answer); };
    // The form may be gone when this resumes, so no member is used after the await.
    const bool done = co_await adminSubmitForm(this, &m_save, std::move(send));
    co_return done;
}

void AdminMenuEditForm::submit()
{
    adminStartSubmit(submitAsync());
}

// ---------------------------------------------------------------- openers

namespace {

// Shows the form in a panel and waits until it closes; the form is closed then.
QCoro::Task<void> showForm(AdminMenuEditForm *form, qreal width)
{
    // Keeps the QML engine's garbage collector from deleting the form; the show functions below
    // still read it after the panel has closed and delete it themselves.
    QQmlEngine::setObjectOwnership(form, QQmlEngine::CppOwnership);
    const QVariantMap properties{{QStringLiteral("form"), QVariant::fromValue<QObject *>(form)}};
    std::function<void(std::function<void(bool)>)> start = [properties, width](std::function<void(bool)> deliver) {
        // Any way of closing delivers true, whatever value the panel gives, since the outcome is
        // read from the form.
        showAdminPanel(QUrl(QStringLiteral("qrc:/screens/admin/AdminMenuEditDialog.qml")), properties, width,
                       [deliver](const std::optional<QVariant> &) { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
    form->close();
}

} // namespace

QCoro::Task<std::optional<AdminMenuCategoryEditResult>> showAdminMenuCategoryEditDialog(
    PosAdminController *controller, bool slotsAllowed, std::optional<AdminMenuCategory> category,
    QList<AdminMenuTimeSlot> timeSlots, AdminMenuCategorySubmit submit)
{
    auto *form = new AdminMenuEditForm(controller, slotsAllowed, std::move(category), std::move(timeSlots));
    // Must be set before the panel opens: without a step a submit would count as saved and nothing
    // would be sent.
    form->setSubmit(std::move(submit));
    co_await showForm(form, 480);
    // save() fills the result before the server has answered, so a refused submit followed by
    // closing leaves a result behind. isSaved() keeps that one from being returned.
    const std::optional<AdminMenuCategoryEditResult> result =
        form->isSaved() ? form->categoryResult() : std::nullopt;
    form->deleteLater();
    co_return result;
}

QCoro::Task<std::optional<AdminMenuItemEditResult>> showAdminMenuItemEditDialog(PosAdminController *controller,
                                                                                AdminMenuItemEditRequest request,
                                                                                AdminMenuItemSubmit submit)
{
    auto *form = new AdminMenuEditForm(controller, request);
    form->setSubmit(std::move(submit));
    co_await showForm(form, 520);
    // Copied out before the form is deleted; nullopt tells the caller that the dialog closed
    // without a save.
    const std::optional<AdminMenuItemEditResult> result = form->isSaved() ? form->itemResult() : std::nullopt;
    form->deleteLater();
    co_return result;
}
