// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <memory>

// One entry of the link base: everything known about one picture uploaded to the host.
// The field names are the element names of Links.XML.
class CLink {
public:
    QString ad_link;
    QString image_link;
    QString image_name;
    QString Location;
    // Where the host deletes the picture, for the hosts that give such an address; the twelfth field,
    // written only when it is not empty.
    QString delete_link;

    // The six codes that the host once handed out with the addresses are properties, as thumb_link is.
    // They are only kept and written back (what the window shows is made from the addresses), and most
    // entries have none: an entry makes room for them only once one of them has a text, which spares a
    // large base 144 bytes an entry.
    QString image_bb() const { return StoredCode(Code::ImageBb); }
    QString image_bb2() const { return StoredCode(Code::ImageBb2); }
    QString image_html() const { return StoredCode(Code::ImageHtml); }
    QString thumb_bb() const { return StoredCode(Code::ThumbBb); }
    QString thumb_bb2() const { return StoredCode(Code::ThumbBb2); }
    QString thumb_html() const { return StoredCode(Code::ThumbHtml); }
    void set_image_bb(const QString& value) { SetCodeText(Code::ImageBb, value); }
    void set_image_bb2(const QString& value) { SetCodeText(Code::ImageBb2, value); }
    void set_image_html(const QString& value) { SetCodeText(Code::ImageHtml, value); }
    void set_thumb_bb(const QString& value) { SetCodeText(Code::ThumbBb, value); }
    void set_thumb_bb2(const QString& value) { SetCodeText(Code::ThumbBb2, value); }
    void set_thumb_html(const QString& value) { SetCodeText(Code::ThumbHtml, value); }

    // The same codes by their place, for the reader and the writer, which go through them in turn.
    enum class Code { ImageBb, ImageBb2, ImageHtml, ThumbBb, ThumbBb2, ThumbHtml };
    // Empty while the entry has none.
    QStringView CodeText(Code which) const {
        return codes_ ? QStringView((*codes_)[static_cast<size_t>(which)]) : QStringView();
    }
    void SetCodeText(Code which, QString text);

    CLink() = default;
    CLink(const CLink& other);
    CLink& operator=(const CLink& other);
    CLink(CLink&&) noexcept = default;
    CLink& operator=(CLink&&) noexcept = default;
    ~CLink() = default;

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
    using Codes = std::array<QString, 6>;
    // The text itself, shared as a copy of any QString is.
    QString StoredCode(Code which) const {
        return codes_ ? (*codes_)[static_cast<size_t>(which)] : QString();
    }
    QString thumb_link_;
    std::unique_ptr<Codes> codes_; // null while every code is empty
};
