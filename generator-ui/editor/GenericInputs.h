#pragma once
// The sensor editor: the modal dialog in which the user sets the parameters of one sensor or
// output. Every editable attribute puts its own row of controls on the scroll box; each change
// runs the definition script's "UserChange", which may enable and disable fields. Below the rows
// stand the definition file's comments and picture. In custom-sensor mode the dialog also edits
// the sensor's names, picture and repetition setting and saves the sensor as a user sensor file.
#include "controls/VmrForm.h"
#include "model/scriptapi/KzSensorEditor.h"

#include <QPixmap>

#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class TDevice;
class TEditableAttribute;
class TFormEditAttribute;
class TMeasurementBase;
class TWidgetEditorHost;

class TGenericInputs : public TVmrForm, public TKzSensorEditor
{
    Q_OBJECT

public:
    explicit TGenericInputs(QWidget *parent = nullptr);
    ~TGenericInputs() override;

    // True when the user left with OK, Save or Save As. On Cancel the attributes and the
    // program's input locations are as they were before the dialog opened.
    bool Execute(TMeasurementBase &measurement);

    void EnableAttribute(const QString &handle, bool enabled) override;
    QString GetLastChangedHandle() const override { return LastChangedHandle; }

    // The page's "Create Custom Sensor" sets it for as long as it runs.
    bool CustomSensorMode = false;
    // The sensors page's tree of sensors that may be added: a custom sensor's long name must
    // differ from every path in it.
    QTreeWidget *AvailableSensors = nullptr;

    // False, telling the user, when the long name typed is a path of the tree.
    bool IsLongNameUnique();
    // A new ".KZU" file in the user sensor folder, proposed after the name; empty when the user
    // cancelled or the folder cannot be made.
    QString ChooseUserSensorFile(const QString &name);
    // A picture in the user or default image folder; one from elsewhere is copied into the user
    // image folder first. Empty when the user cancelled.
    QString ChooseImage(const QString &name);

    QScrollArea *ScrollBox;
    QLabel *LblLongName;
    QLineEdit *EditLongName;
    QLabel *LblShortName;
    QLineEdit *EditShortName;
    QCheckBox *cbImage;
    QLineEdit *EditImage;
    QPushButton *BtnImage;
    QCheckBox *cbRepsEnabled;
    QFrame *BevelTop;
    QWidget *PnlBottom;
    QLabel *ImgSensor;
    QFrame *BevelImage;
    QPlainTextEdit *memoComments;
    QWidget *PnlBackBottom;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;
    QPushButton *BtnSaveAs;
    QPushButton *BtnSave;
    TFormEditAttribute *FormEditAttribute;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildForm();
    void BuildAttributeRows();
    void FocusFirstField();
    void LayoutForm();
    void UpdateCaption();
    // The attributes that get a row, in list order; hidden ones only in custom-sensor mode.
    std::vector<TEditableAttribute *> ShownAttributes() const;
    // The attributes that are validated and stored: shown and not hidden.
    std::vector<TEditableAttribute *> EditedAttributes() const;
    void DestroyRows();
    void RunUserChange(TEditableAttribute *attribute);
    void RunNameProcedure(TEditableAttribute *attribute);
    void EditAttribute(TEditableAttribute *attribute);
    bool ValidateValues();
    void StoreValues();
    void BtnOKClick();
    void BtnSaveClick();
    void BtnSaveAsClick();
    void BtnImageClick();
    // Writes the file; false, telling the user, when it could not be written.
    bool SaveUserFile(const QString &fileName);
    void LoadImage(const QString &path);
    void DrawImage();
    void RefreshImage();

    TMeasurementBase *Measurement = nullptr;
    TDevice *ScriptDevice = nullptr;
    QString LastChangedHandle;
    QPixmap Picture;
    QWidget *m_rows;
    std::unique_ptr<TWidgetEditorHost> m_host;
    // A script run under way: a change its routines make does not start another.
    bool m_scriptRunning = false;
};
