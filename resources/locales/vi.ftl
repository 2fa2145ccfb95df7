
# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Chào mừng bạn đến với trình hướng dẫn cài đặt
theme = Chủ đề:
theme-auto = 🔄 Tự động phát hiện
theme-light = ☀ Sáng
theme-dark = 🌙 Tối
quick-install = Cài đặt nhanh
customize = Tùy chỉnh...
quick-install-prompt = Dùng cài đặt nhanh với thiết đặt mặc định?
read-license-button = Đọc giấy phép
read-license-prompt = (hoặc 'l' để đọc toàn văn giấy phép):
license-header = Giấy phép
press-enter-to-return = Nhấn Enter để quay lại...
press-enter-to-continue = Nhấn Enter để tiếp tục...
pager-continue = -- Còn nữa -- (Enter để tiếp tục, q để đóng):
intro-invalid-input = Vui lòng nhập 'y' hoặc 'n', hoặc 'l' để xem giấy phép.
prompt-invalid-yes-or-no = Vui lòng nhập 'y' hoặc 'n'.
prompt-enter-choice = Nhập lựa chọn [1-{ $choice }, mặc định={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Tùy chọn cài đặt
install-dir = Thư mục cài đặt:
storage-dir = Thư mục lưu trữ:
add-to-start-menu = Thêm vào menu Bắt đầu:
add-to-dock = Thêm vào Dock:
add-desktop-shortcut = Thêm lối tắt ra màn hình nền:
add-to-path = Thêm vào PATH:
language = Ngôn ngữ 🌏︎:
storage-dir-note = Lưu ý: Thư mục lưu trữ sẽ được dùng cho cơ sở dữ liệu, nhật ký và dữ liệu người dùng. Hãy bảo đảm còn đủ dung lượng đĩa trống.
browse = Duyệt...
options-configured = Đã cấu hình tùy chọn thành công.
parent-directory-not-exists = Cảnh báo: Thư mục mẹ '{ $path }' không tồn tại.
create-dir-during-installation = Tạo thư mục này trong khi cài đặt?
enter-number-range = Vui lòng nhập một số từ 1 đến { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Chọn một thư mục
file-picker-select-folder = Chọn thư mục
file-picker-select-file = Chọn tệp
file-picker-save-file = Lưu tệp
file-picker-back = Quay lại (Alt+B)
file-picker-forward = Tiến (Alt+F)
file-picker-up = Lên (Alt+U)
file-picker-refresh = Làm mới (Alt+R)
file-picker-new-folder = Thư mục mới (Alt+N)
file-picker-create = Tạo (Alt+E)
file-picker-cancel-new-folder = Hủy (Alt+A)
file-picker-more-menu = Tùy chọn khác
file-picker-show-hidden = Hiện tệp ẩn (Alt+H)
file-picker-path = Đường dẫn:
file-picker-file-name = Tên tệp:
file-picker-places = Vị trí
file-picker-home = Thư mục chính
file-picker-desktop = Màn hình nền
file-picker-documents = Tài liệu
file-picker-downloads = Tải xuống
file-picker-this-pc = PC này
file-picker-empty = (trống)
file-picker-invalid-path = Đường dẫn không hợp lệ: { $path }
file-picker-folder-exists = '{ $name }' đã tồn tại
file-picker-create-folder-failed = Không thể tạo thư mục: { $error }
file-picker-folder-name-empty = Tên thư mục không được để trống
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Chọn thành phần
components-instruction = Chọn các thành phần cần cài đặt:
complete = Đầy đủ
complete-tooltip = Chọn mọi thành phần tùy chọn để cài đặt đầy đủ
minimal = Tối thiểu
minimal-tooltip = Chỉ chọn các thành phần bắt buộc để cài đặt tối thiểu
selected-size = Đã chọn: { $selected } (trên tổng số { $total })
storage-space-note = Các kích thước tệp này phản ánh dung lượng lưu trữ mà bản thân ứng dụng cần. Tài liệu của riêng bạn sẽ chiếm thêm dung lượng; nếu bạn không chắc mình cần bao nhiêu, chúng tôi khuyên bạn nên để trống ít nhất 20 GB.
required = (bắt buộc)
toggle-prompt = Nhập số của thành phần để bật/tắt:
option-toggle = Bật/tắt
option-continue = Tiếp tục

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Đang cài đặt...
overall-progress = Tiến độ chung: { $completed }/{ $total } tệp
current-file = Tệp hiện tại: { $path }
chunk-progress = Khối { $current }/{ $total }
installation-log = Nhật ký cài đặt:
starting-installation = Đang bắt đầu cài đặt...
downloading-file = Đang tải xuống: { $path } ({ $chunks } khối)
downloading-chunk = Đang tải xuống khối { $current }/{ $total }...
using-cached-chunk = Đang dùng khối { $current }/{ $total } từ bộ nhớ đệm
file-installed = Đã cài đặt: { $path } ({ $size } byte)
retry-error = Thử lại { $attempt }/{ $max }: { $message }
error = Lỗi: { $message }
retry = Thử lại
cancel = Hủy
installation-complete-count = Cài đặt hoàn tất: đã cài đặt { $count } tệp.

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Cài đặt hoàn tất!
install-success = Đã cài đặt { $app } thành công.
quick-install-success = { $app } hiện đã được cài đặt thành công.
launch-after-install = Khởi chạy { $app } sau khi đóng
finish = Hoàn tất
summary = Tóm tắt:
start-menu-shortcut = Lối tắt trong menu Bắt đầu: { $value }
dock-shortcut = Lối tắt trên Dock: { $value }
desktop-shortcut = Lối tắt trên màn hình nền: { $value }
added-to-path = Đã thêm vào PATH: { $value }
yes = Có
no = Không
launch-now-prompt = Khởi chạy { $app } ngay bây giờ?
launching = Đang khởi chạy { $app }...
thank-you = Cảm ơn bạn đã cài đặt { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Sửa chữa bản cài đặt
repair-description = Thao tác này sẽ kiểm tra và sửa chữa bản cài đặt của bạn. Các tệp bị thiếu hoặc bị hỏng sẽ được tải xuống lại.
current-installation = Bản cài đặt hiện tại:
location = Vị trí: { $path }
start-repair = Bắt đầu sửa chữa
starting-repair = Đang bắt đầu sửa chữa...
continue-repair-prompt = Tiếp tục sửa chữa?
repair-cancelled = Đã hủy sửa chữa.
repair-complete = Sửa chữa hoàn tất!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = Gỡ cài đặt { $app }
uninstall-warning = Cảnh báo: Thao tác này sẽ gỡ ứng dụng khỏi hệ thống của bạn.
will-be-removed = Các mục sau sẽ bị gỡ bỏ:
application-files = Tệp ứng dụng: { $path }
desktop-shortcuts = Lối tắt (menu Bắt đầu/Dock và màn hình nền)
path-modifications = Các thay đổi đối với PATH
data-not-removed = Lưu ý: Các tệp dữ liệu của bạn sẽ KHÔNG bị xóa.
data-location = Vị trí dữ liệu: { $path }
uninstall = Gỡ cài đặt
starting-uninstall = Đang bắt đầu gỡ cài đặt...
confirm-uninstall-prompt = Bạn có chắc chắn muốn gỡ cài đặt không?
uninstall-cancelled = Đã hủy gỡ cài đặt.
removing-files = Đang xóa tệp...
uninstall-complete = Đã gỡ cài đặt { $app }.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Quay lại
next = Tiếp →
install = Cài đặt →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Trình hướng dẫn này sẽ giúp bạn thực hiện quá trình cài đặt. Bạn có thể tùy chỉnh các tùy chọn cài đặt hoặc dùng giá trị mặc định.
unattended-mode = Đang chạy ở chế độ không giám sát: dùng các giá trị mặc định.
yes-no-help = Gõ y hoặc n; nhấn Enter để chọn giá trị mặc định.
number-choice-help = Gõ số của một tùy chọn; nhấn Enter để chọn giá trị mặc định.
what-to-do = Bạn muốn làm gì?
parent-dir-warning = Cảnh báo: Thư mục mẹ của '{ $path }' không tồn tại.
create-dir-prompt = Tạo '{ $path }' trong khi cài đặt?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = Trình cài đặt { $app }
window-repair = { $app } – Sửa chữa
window-uninstall = { $app } – Gỡ cài đặt
