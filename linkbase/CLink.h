// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// One entry of the link base: everything known about one picture uploaded to the host.
// The field names are the element names of Links.XML.
class CLink {
public:
    QString ad_link;
    QString image_bb;
    QString image_bb2;
    QString image_html;
    QString image_link;
    QString image_name;
    QString thumb_bb;
    QString thumb_bb2;
    QString thumb_html;
    QString Location;
    // Where the host deletes the picture, for the hosts that give such an address; the twelfth field,
    // written only when it is not empty.
    QString delete_link;

    // The stored thumbnail address, or image_link while none is stored.
    QString thumb_link() const;
    // Stores the text unchanged; an empty text brings the fallback back.
    void set_thumb_link(const QString& value);

    // A field by its name, without regard to case; thumb_link goes through the property.
    // SetField answers false, and Field an empty text, for a name that names no field.
    bool SetField(QStringView name, QString text);
    QString Field(QStringView name) const;

private:
    // Gives texts read from a file copies of their own (CLinks::Update).
    friend class CLinks;
    QString thumb_link_;
};
