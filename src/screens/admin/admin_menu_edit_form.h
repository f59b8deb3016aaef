#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_menu_photos.h"
#include "screens/admin/admin_menu_rules.h"
#include "screens/payment/money_input.h"

class PosAdminController;
struct AdminMenuItemEditRequest;

// The category and item forms of the menu editor: fields, choosers, the
// photo section's pick, webcam and generation, and the checks of Save. The
// form ends with a result record; given a submit step it stays open until the
// server has taken it, so a failed save keeps everything typed and says why.
class AdminMenuEditForm : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isItem READ isItem CONSTANT)
    Q_PROPERTY(bool isCreate READ isCreate CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY changed)
    Q_PROPERTY(QString priceNote READ priceNote NOTIFY changed)
    // A sized item is sold at its sizes' prices: the form says so and has no price field.
    Q_PROPERTY(QString sizedNote READ sizedNote CONSTANT)
    Q_PROPERTY(int categoryId READ categoryIdOrNone WRITE setCategoryId NOTIFY changed)
    Q_PROPERTY(QVariantList categoryChoices READ categoryChoices CONSTANT)
    Q_PROPERTY(bool slotsAllowed READ slotsAllowed CONSTANT)
    Q_PROPERTY(bool modifiersAllowed READ modifiersAllowed CONSTANT)
    Q_PROPERTY(QVariantList slotOptions READ slotOptions NOTIFY changed)
    Q_PROPERTY(QVariantList modifierOptions READ modifierOptions NOTIFY changed)
    Q_PROPERTY(int slotCount READ slotCount NOTIFY changed)
    Q_PROPERTY(int modifierCount READ modifierCount NOTIFY changed)
    Q_PROPERTY(QString imageUrl READ imageUrl CONSTANT)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY changed)
    Q_PROPERTY(QString imagePreview READ imagePreview NOTIFY changed) // data: address of the new photo
    Q_PROPERTY(QString photoButtonText READ photoButtonText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantList styles READ styles CONSTANT)
    // Set when Save found another item of the name; the next Save keeps both.
    Q_PROPERTY(QString sameNameWarning READ sameNameWarning NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString saveError READ saveError NOTIFY changed)
    // Something typed or chosen that the server does not hold yet.
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)

public:
    AdminMenuEditForm(PosAdminController *controller, bool slotsAllowed, std::optional<AdminMenuCategory> category,
                      QList<AdminMenuTimeSlot> timeSlots, AdminMenuPhotoNeighbours photos = AdminMenuPhotoNeighbours::standard(),
                      QObject *parent = nullptr);
    AdminMenuEditForm(PosAdminController *controller, const AdminMenuItemEditRequest &request,
                      AdminMenuPhotoNeighbours photos = AdminMenuPhotoNeighbours::standard(), QObject *parent = nullptr);
    void setSubmit(AdminMenuCategorySubmit submit) { m_submitCategory = std::move(submit); }
    void setSubmit(AdminMenuItemSubmit submit) { m_submitItem = std::move(submit); }
    ~AdminMenuEditForm() override;

    // The form has closed: work still running changes nothing.
    void close();
    bool isOpen() const { return m_open; }

    bool isItem() const { return m_item; }
    bool isCreate() const { return m_create; }
    QString name() const { return m_name; }
    void setName(const QString &text);
    QString description() const { return m_description; }
    void setDescription(const QString &text);
    QString price() const { return m_price.text(); }
    // Why the price is no amount, said under the field as it is typed, as
    // every money field does; else why Save did not take it.
    QString priceNote() const;
    QString sizedNote() const { return m_sizedNote; }
    void setPrice(const QString &text);
    std::optional<qint64> categoryId() const { return m_categoryId; }
    int categoryIdOrNone() const { return m_categoryId ? int(*m_categoryId) : -1; }
    void setCategoryId(int id);
    QVariantList categoryChoices() const;
    bool slotsAllowed() const { return m_slotsAllowed; }
    bool modifiersAllowed() const { return m_modifiersAllowed; }
    QList<qint64> slotIds() const { return m_slotIds; }
    QList<qint64> modifierIds() const { return m_modifierIds; }
    QVariantList slotOptions() const;
    QVariantList modifierOptions() const;
    int slotCount() const { return int(m_slotIds.size()); }
    int modifierCount() const { return int(m_modifierIds.size()); }
    QString imageUrl() const { return m_imageUrl; }
    bool hasImage() const { return m_image.has_value(); }
    const std::optional<PosMemoryFile> &image() const { return m_image; }
    QString imagePreview() const;
    QString photoButtonText() const;
    bool busy() const { return m_busy; }
    QVariantList styles() const;
    QString sameNameWarning() const { return m_sameNameWarning; }

    Q_INVOKABLE void toggleSlot(int id);
    Q_INVOKABLE void toggleModifier(int id);
    Q_INVOKABLE void pickPhoto();
    Q_INVOKABLE void takePhoto();
    Q_INVOKABLE void generate();
    // Checks the fields; true when the form may close with result().
    Q_INVOKABLE bool save();
    // Save, then the submit step; true once saved and the form may close.
    QCoro::Task<bool> submitAsync();
    Q_INVOKABLE void submit();
    bool saving() const { return m_save.saving; }
    QString saveError() const { return m_save.error; }
    bool isSaved() const { return m_save.saved; }
    bool unsaved() const { return !m_save.saved && entries() != m_initial; }
    // Leaving a form with unsaved entries asks first; leave() follows a yes, or at once.
    Q_INVOKABLE void askToLeave();

    QCoro::Task<void> pickImage(bool camera);
    QCoro::Task<void> generateImage();
    std::optional<AdminMenuCategoryEditResult> categoryResult() const { return m_categoryResult; }
    std::optional<AdminMenuItemEditResult> itemResult() const { return m_itemResult; }

signals:
    void changed();
    // Save refused the price; the field says why.
    void priceRefused();
    // Saved: the panel closes.
    void saved();
    // The panel may close: nothing unsaved, or the person chose to drop it.
    void leave();

private:
    void toast(const QString &message);
    QVariantList entries() const;

    QPointer<PosAdminController> m_controller;
    AdminMenuPhotoNeighbours m_photos;
    bool m_item = false;
    bool m_create = true;
    bool m_open = true;
    bool m_slotsAllowed = false;
    bool m_modifiersAllowed = false;
    QString m_name;
    QString m_originalNameKey; // an item keeps a name it already had without a word
    QString m_sameNameWarning;
    QString m_description;
    PosMoneyText m_price;
    QString m_priceNote;
    QString m_sizedNote;
    std::optional<qint64> m_categoryId;
    std::optional<QString> m_itemType;
    std::optional<qint64> m_itemId; // the item edited
    QList<AdminMenuCategory> m_categories;
    QList<AdminMenuTimeSlot> m_slots;
    QList<AdminMenuModifier> m_modifiers;
    QList<qint64> m_slotIds;
    QList<qint64> m_modifierIds;
    QString m_imageUrl;
    std::optional<PosMemoryFile> m_image;
    bool m_busy = false;
    std::optional<AdminMenuCategoryEditResult> m_categoryResult;
    std::optional<AdminMenuItemEditResult> m_itemResult;
    AdminMenuCategorySubmit m_submitCategory;
    AdminMenuItemSubmit m_submitItem;
    AdminFormSave m_save;
    QVariantList m_initial;
};

// The two forms in a back-office panel (480 and 520 wide), open until saved
// through submit (when given) or closed; the answer saved, none when closed without.
QCoro::Task<std::optional<AdminMenuCategoryEditResult>> showAdminMenuCategoryEditDialog(
    PosAdminController *controller, bool slotsAllowed, std::optional<AdminMenuCategory> category,
    QList<AdminMenuTimeSlot> timeSlots, AdminMenuCategorySubmit submit = {});
QCoro::Task<std::optional<AdminMenuItemEditResult>> showAdminMenuItemEditDialog(PosAdminController *controller,
                                                                                AdminMenuItemEditRequest request,
                                                                                AdminMenuItemSubmit submit = {});
