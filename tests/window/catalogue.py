#!/usr/bin/env python3
"""Writes a product exchange file (the one Products > Import Products reads) of
N products, and prints the named ones with their codes. Most codes have 13
digits; a few named products have codes of 3 to 12 digits, as shops give
loose goods and imported packs.

    catalogue.py N OUT.json
"""
import json
import sys


def ean13(body12: str) -> str:
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(body12))
    return body12 + str((10 - total % 10) % 10)


def product(index, name, price, code=None, **extra):
    item = {
        "id": f"walk-{index:06d}",
        "name": name,
        "barcode": code or ean13(f"890{index:09d}"),
        "salePrice": price,
        "counterStock": 100000,
    }
    item.update(extra)
    return item


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    # The names the walks type; the rest are numbered.
    named = [
        ("Milk", 30, {}),
        ("Tea", 10, {}),
        ("Sugar", 45, {"unit": "kg"}),
        ("Bread", 40, {}),
        ("Rice sack 25 kg", 1500, {"stockMode": "pack", "packSize": 25, "packUnit": "kg"}),
        ("Atta sack 10 kg", 450, {"stockMode": "pack", "packSize": 10, "packUnit": "kg"}),
        ("Loose rice", 60, {"unit": "kg", "stockMode": "loose", "stockDeductionQuantity": 1}),
        # Short codes a scanner types as fast as a long one.
        ("Chana loose", 20, {"code": "120"}),
        ("Chana big", 200, {"code": "1200"}),
        ("Peanuts", 35, {"code": "36912"}),
        ("Soap", 25, {"code": "7070707"}),
        ("Biscuits", 15, {"code": "96385074"}),
        ("Notebook", 55, {"code": "4006381333"}),
        ("Shampoo", 120, {"code": "036000291452"}),
    ]
    products = [product(i + 1, n, p, **e) for i, (n, p, e) in enumerate(named)]
    for i in range(len(products) + 1, count + 1):
        products.append(product(i, f"Item {i:06d}", 5 + i % 500))
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"type": "lumbrisk_billing_products_export", "version": 1,
                   "products": products[:count]}, f, separators=(",", ":"))
    for item in products[: min(count, len(named) + 3)]:
        print(f"{item['barcode']}  {item['name']}")


if __name__ == "__main__":
    main()
