# A boot sector for QEMU's standard VGA: switches to 640 x 480 at 32 bits a pixel through the
# Bochs display interface, paints a photo-like picture (smooth ramps of red across, green down
# and blue along the diagonal, with a grain of up to 7 levels a channel: QEMU sends JPEG only
# for a picture with a photo's noise, and at high qualities only when that noise is small)
# through the 64 KiB bank window at 0xA0000, writes "D" to the debug console port 0xE9 and
# halts.
# Assembled with GNU as (.code16) and linked to run at 0x7C00.
.code16
.globl _start
_start:
    cli
    movw $0xA000, %ax
    movw %ax, %es
    movw $4, %bx                # disable while the mode is set
    xorw %cx, %cx
    call dispi
    movw $1, %bx                # width
    movw $640, %cx
    call dispi
    movw $2, %bx                # height
    movw $480, %cx
    call dispi
    movw $3, %bx                # bits a pixel
    movw $32, %cx
    call dispi
    movw $4, %bx                # enable, banked
    movw $1, %cx
    call dispi
    xorl %esi, %esi             # pixel index
    xorw %bp, %bp               # bank
bank:
    movw $5, %bx
    movw %bp, %cx
    call dispi
    xorw %di, %di
pixel:
    pushw %di
    movl %esi, %eax
    xorl %edx, %edx
    movl $640, %ecx
    divl %ecx                   # eax = y, edx = x
    movl %eax, %ebx
    movl %edx, %ecx
    movl %esi, %eax             # grain: bits of a hash of the pixel's index
    imull $0x9E3779B1, %eax
    movl %eax, %edi
    movl %ecx, %eax             # red: x / 4 + 32, plus up to 7
    shrl $2, %eax
    addl $32, %eax
    movl %edi, %edx
    shrl $29, %edx
    addl %edx, %eax
    shll $16, %eax
    pushl %eax
    leal (%ebx,%ebx,2), %edx    # green: y * 3 / 8, plus up to 7
    shrl $3, %edx
    movl %edi, %eax
    shrl $22, %eax
    andl $7, %eax
    addl %eax, %edx
    shll $8, %edx
    popl %eax
    orl %edx, %eax
    pushl %eax
    movl %ecx, %eax             # blue: 255 - (x + y) / 5, less up to 7
    addl %ebx, %eax
    xorl %edx, %edx
    movl $5, %ecx
    divl %ecx
    movl $255, %edx
    subl %eax, %edx
    movl %edi, %eax
    shrl $17, %eax
    andl $7, %eax
    subl %eax, %edx
    popl %eax
    orl %edx, %eax
    popw %di
    movl %eax, %es:(%di)
    incl %esi
    cmpl $307200, %esi
    je done
    addw $4, %di
    jnz pixel
    incw %bp
    jmp bank
done:
    movb $'D', %al
    outb %al, $0xE9
halt:
    hlt
    jmp halt

# Writes cx to the display interface's register bx.
dispi:
    movw $0x01CE, %dx
    movw %bx, %ax
    outw %ax, %dx
    incw %dx
    movw %cx, %ax
    outw %ax, %dx
    ret

.org 510
.byte 0x55, 0xAA
